#pragma once

#include <QFrame>

class QLabel;

// One line under the header showing the captured text (its first 80 UTF-16
// code units, then "..."), or, when nothing was captured, a warning on the
// error container. Control characters show as their visible pictures and the
// text is isolated from the strip's direction, so NULs, line breaks and
// right-to-left runs cannot garble the line.
class PaletteSourceStrip final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxShownUnits = 80;

    explicit PaletteSourceStrip(QWidget* parent = nullptr);

    void setCapturedText(const QString& text);
    // What the strip shows for `text` (before eliding to the width).
    static QString displayText(const QString& text);
    const QString& shownText() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_shown;
    bool m_empty = true;
};
