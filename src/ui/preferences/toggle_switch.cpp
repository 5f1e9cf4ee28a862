/*
 * Paints a two-state switch from the palette and leaves clicks, keys and the checked state to
 * QAbstractButton.
 */
#include "ui/preferences/toggle_switch.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // The insets leave room for the border and the focus ring: at 40 by 24 the track is 37 by 17,
    // with a radius of 8.5.
    const QRectF track = QRectF(rect()).adjusted(1.5, 3.5, -1.5, -3.5);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();
    QColor fill = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
    QColor border = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::PlaceholderText);
    QColor knob = on ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::PlaceholderText);
    if (!isEnabled()) {
        fill.setAlphaF(0.38f);
        border.setAlphaF(0.38f);
        knob.setAlphaF(0.38f);
    }
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // At that size the knob has radius 5.5 centred at x = 30 when on, and radius 4 at x = 10 when
    // off.
    const qreal knobRadius = on ? radius - 3 : radius - 4.5;
    const qreal centreX = on ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(knob);
    painter.drawEllipse(QPointF(centreX, track.center().y()), knobRadius, knobRadius);
    if (hasFocus()) {
        QColor ring = pal.color(QPalette::Highlight);
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 1));
        painter.setBrush(Qt::NoBrush);
        // Drawn outside the track, 39 by 20 with radius 10, so it stays visible when the fill has
        // the same colour.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 2, -0.5, -2), radius + 1.5, radius + 1.5);
    }
}
