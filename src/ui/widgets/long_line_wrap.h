#pragma once

#include <QObject>

class QPlainTextEdit;

// Keeps a plain-text editor responsive on very long lines. Wrapping at word
// boundaries lays a line of one unbreakable run (minified JSON, base64) out
// again and again, a second per keystroke at 100 KB; wrapping anywhere costs
// a few milliseconds. So the editor wraps at words while every line is of a
// readable length and anywhere once one line is longer than kLongLine.
class LongLineWrap final : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongLine = 10000;

    // Watches `editor`'s document from now on (the editor owns this object).
    static LongLineWrap* attach(QPlainTextEdit* editor);

    bool wrapsAnywhere() const { return m_anywhere; }

private:
    explicit LongLineWrap(QPlainTextEdit* editor);
    void _onContentsChange(int position, int charsRemoved, int charsAdded);
    void _setAnywhere(bool anywhere);
    bool _anyLongLine() const;

    QPlainTextEdit* m_editor;
    bool m_anywhere = false;
};
