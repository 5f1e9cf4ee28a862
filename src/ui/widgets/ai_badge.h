#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// Marks an AI transform: a sparkle in the tertiary colour with the tooltip
// "AI-powered — uses your API key". Lists paint it through paint() at 13
// pixels; headers use the widget at 14.
class AiBadge final : public QWidget {
    Q_OBJECT
public:
    AiBadge(int size, const QColor& tertiary, QWidget* parent = nullptr);

    void setColor(const QColor& tertiary);
    static constexpr int kToolTipDelayMs = 500;

    static QString toolTipText();
    static void paint(QPainter& painter, const QRectF& box, const QColor& tertiary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
