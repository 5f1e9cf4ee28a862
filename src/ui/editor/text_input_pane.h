#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class TextStatsCounter;

// The editor's input: an "Input" header, the text itself (monospace, filling
// the pane) and its "chars · words · lines" line, which follows the text as
// it is edited (counted off the keystroke's path for long texts).
class TextInputPane final : public QWidget {
    Q_OBJECT
public:
    explicit TextInputPane(QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text and puts the caret at its end.
    void setText(const QString& text);
    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* statsLabel() const { return m_stats; }
    TextStatsCounter& statsCounter() const { return *m_counter; }

private:
    QPlainTextEdit* m_editor;
    QLabel* m_stats;
    TextStatsCounter* m_counter;
};
