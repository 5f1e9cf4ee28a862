/*
 * Draws a sparkle with an explanatory tooltip, as a fixed-size widget or straight into a caller's
 * painter; both routes end in the static paint().
 */
#include "ui/widgets/ai_badge.h"

#include "ui/theme/app_style.h"
#include "ui/widgets/app_icons.h"

#include <QPainter>

AiBadge::AiBadge(int size, const QColor& tertiary, QWidget* parent) : QWidget(parent), m_color(tertiary) {
    setFixedSize(size, size);
    setToolTip(toolTipText());
    setToolTipDelay(this, kToolTipDelayMs);
    setAccessibleName(toolTipText());
}

QString AiBadge::toolTipText() {
    return tr("AI-powered — uses your API key");
}

void AiBadge::setColor(const QColor& tertiary) {
    m_color = tertiary;
    // The colour is read only while painting, so the change needs a repaint to show.
    update();
}

void AiBadge::paint(QPainter& painter, const QRectF& box, const QColor& tertiary) {
    paintAppIcon(painter, AppIcon::sparkle, box, tertiary);
}

void AiBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_color);
}
