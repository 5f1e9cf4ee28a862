/*
 * Renders line icons into QIcons: lineIcon prepares a transparent pixmap at screen resolution,
 * scales the painter to a grid of 24 by 24 units and has drawShape draw the chosen shape. A value
 * without a case in drawShape would give an empty icon.
 */
#include "ui/widgets/line_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Shapes on a 24 x 24 grid.
void drawShape(QPainter& p, LineIcon icon, const QColor& color) {
    // The width is in grid units: 2 becomes 1.5 pixels in an icon of 18.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case LineIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case LineIcon::refresh: {
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // covers 280 degrees from 60 on, and the arrowhead sits where it starts.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 3.5), QPointF(16.5, 6.5), QPointF(13.2, 7.5)}));
        break;
    }
    case LineIcon::eye:
    case LineIcon::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // The control point lies at y = 2, but the lid itself reaches only y = 7, midway between
        // it and the corners.
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == LineIcon::eyeOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case LineIcon::save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case LineIcon::trash:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(9, 7), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(14, 4), QPointF(15, 7));
        p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(7, 20), QPointF(17, 20), QPointF(18, 7)}));
        p.drawLine(QPointF(10, 11), QPointF(10, 16));
        p.drawLine(QPointF(14, 11), QPointF(14, 16));
        break;
    case LineIcon::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case LineIcon::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case LineIcon::cloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        // arcTo takes whole degrees, and a negative sweep runs clockwise. Left side, dome and
        // right side are joined by straight lines, and closing the path adds the base.
        cloud.arcTo(QRectF(2, 10, 8, 8), 270, -180);
        cloud.arcTo(QRectF(6, 5, 11, 11), 160, -140);
        cloud.arcTo(QRectF(15, 10, 8, 8), 90, -180);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    case LineIcon::edit:
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
        p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
        break;
    case LineIcon::signal:
        p.drawLine(QPointF(5, 20), QPointF(5, 16));
        p.drawLine(QPointF(10, 20), QPointF(10, 12));
        p.drawLine(QPointF(15, 20), QPointF(15, 8));
        p.drawLine(QPointF(20, 20), QPointF(20, 4));
        break;
    case LineIcon::book:
        // Goes round both pages and back to the top of the spine, then down the spine.
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(7, 4), QPointF(3, 5), QPointF(3, 19), QPointF(7, 18),
                                  QPointF(12, 20), QPointF(17, 18), QPointF(21, 19), QPointF(21, 5), QPointF(17, 4),
                                  QPointF(12, 6), QPointF(12, 20)}));
        break;
    case LineIcon::globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case LineIcon::rocket: {
        QPainterPath body;
        body.moveTo(12, 2);
        body.cubicTo(17, 6, 17, 13, 15, 17);
        body.lineTo(9, 17);
        body.cubicTo(7, 13, 7, 6, 12, 2);
        p.drawPath(body);
        p.drawEllipse(QPointF(12, 9), 1.8, 1.8);
        p.drawPolyline(QPolygonF({QPointF(8.5, 13), QPointF(5, 17), QPointF(9, 17)}));
        p.drawPolyline(QPolygonF({QPointF(15.5, 13), QPointF(19, 17), QPointF(15, 17)}));
        p.drawLine(QPointF(12, 19), QPointF(12, 22));
        break;
    }
    case LineIcon::lock:
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        // The upper half of an ellipse centred at y = 10; the short lines below carry its ends
        // down to the body at y = 11.
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 10), QPointF(8, 11));
        p.drawLine(QPointF(16, 10), QPointF(16, 11));
        break;
    case LineIcon::dropDown:
        // A solid triangle: without a pen it keeps its exact size, with no line width added around
        // it.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    case LineIcon::lightbulb:
        // Stops at 210 degrees, leaving the bottom open for the neck.
        p.drawArc(QRectF(6, 3, 12, 12), -30 * 16, 240 * 16);
        p.drawLine(QPointF(9, 14), QPointF(10, 17));
        p.drawLine(QPointF(15, 14), QPointF(14, 17));
        p.drawLine(QPointF(10, 17), QPointF(14, 17));
        p.drawLine(QPointF(10, 20), QPointF(14, 20));
        break;
    case LineIcon::move:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        // Filled so that the small block stands out inside the outlined frame.
        p.setBrush(color);
        p.drawRect(QRectF(14, 13, 4, 3));
        break;
    }
}

} // namespace

QIcon lineIcon(LineIcon icon, const QColor& color, int size) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The pixmap holds device pixels, for example 36 by 36 for size 18 at a ratio of 2. With the
    // ratio set on it, the painter works in logical pixels, which is why the scale below uses the
    // plain size.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Clears the undefined content of a new pixmap, so that the background stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    drawShape(painter, icon, color);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}
