/*
 * Draws check boxes from the palette's theme roles and lets a widget carry its own tooltip delay,
 * passing other hints and primitives on to Fusion. setToolTipDelay() stores the delay as a dynamic
 * property on the widget, and styleHint() reads it back when Qt asks for the wake-up delay, so the
 * widget holds the state and the style holds none.
 */
#include "ui/theme/app_style.h"

#include "ui/theme/theme_role_color.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

namespace {

constexpr char kDelayProperty[] = "toolTipDelayMs";

} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay && widget) {
        bool ok = false;
        // An unset property does not convert to a number and leaves ok false; that case and a
        // negative value fall through to the platform's delay, while 0 counts as a delay.
        const int delay = widget->property(kDelayProperty).toInt(&ok);
        if (ok && delay >= 0)
            return delay;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element != PE_IndicatorCheckBox || !option || !painter) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette& palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    const bool checked = option->state & State_On;
    const bool partial = option->state & State_NoChange;
    QColor accent = themeRoleColor(palette, SchemeRole::primary);
    QColor border = themeRoleColor(palette, SchemeRole::onSurfaceVariant);
    if (!enabled) {
        accent = themeRoleColor(palette, SchemeRole::onSurface);
        accent.setAlphaF(0.38f);
        border = accent;
    }
    // The box is the largest centred square with 1 px to spare on the shorter side: a 20 x 16 rect
    // gives side 14 at offset 3, 1.
    const qreal side = std::min(option->rect.width(), option->rect.height()) - 2.0;
    const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                     option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (checked || partial) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(accent);
        painter->drawRoundedRect(box, 2.5, 2.5);
        // The stroke grows with the box, 2.0 at side 16, and stops shrinking at 1.6 for sides
        // below 12.8.
        QPen mark(themeRoleColor(palette, SchemeRole::onPrimary), std::max(1.6, side / 8.0));
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        painter->setPen(mark);
        painter->setBrush(Qt::NoBrush);
        if (partial) {
            painter->drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                              QPointF(box.right() - side * 0.25, box.center().y()));
        } else {
            QPainterPath tick;
            tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
            tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
            painter->drawPath(tick);
        }
    } else {
        painter->setPen(QPen(border, 1.6));
        painter->setBrush(Qt::NoBrush);
        // The inset is half the 1.6 pen, so the stroke's outer edge lines up with the filled box.
        painter->drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 2.5, 2.5);
    }
    painter->restore();
}

void setToolTipDelay(QWidget* widget, int ms) {
    widget->setProperty(kDelayProperty, ms);
}
