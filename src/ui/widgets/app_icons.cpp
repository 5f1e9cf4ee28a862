/*
 * Draws the interface's icons from code, on a grid of 24 by 24 units. paintAppIcon maps the grid
 * onto the caller's box and lets drawShape stroke or fill the chosen shape; appIcon runs the same
 * path into a transparent pixmap and wraps it as a QIcon. Line widths are in grid units too, so
 * they grow and shrink with the icon. A new icon needs an enum value and a case in drawShape;
 * without the case nothing is drawn.
 */
#include "ui/widgets/app_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Shapes on a 24 x 24 grid, scaled into the box.
void drawShape(QPainter& p, AppIcon icon, const QColor& color) {
    // Widths scale with the box: at 18 pixels the factor is 0.75, so this line comes out 1.5
    // pixels wide and the fine one 1.35.
    QPen stroke(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The preferences pages' glyphs use a slightly finer line.
    QPen fine(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // A sheet with a folded corner, for the document icons.
    const auto sheet = [&p] {
        QPainterPath path;
        path.moveTo(6, 3.5);
        path.lineTo(14, 3.5);
        path.lineTo(18, 7.5);
        path.lineTo(18, 20.5);
        path.lineTo(6, 20.5);
        path.closeSubpath();
        // Uses the pen set at the time of the call, so callers that want the fine line set it
        // first.
        p.drawPath(path);
    };
    // A ring with an upright stroke and a dot (the error and information marks).
    const auto ringWithMark = [&p](double strokeTop, double strokeBottom, double dotY) {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, strokeTop), QPointF(12, strokeBottom));
        // The round cap turns a single point into a round dot as wide as the pen.
        p.drawPoint(QPointF(12, dotY));
    };
    // Most icons are outlines in the full line; the others set their own.
    p.setPen(stroke);
    // Outlined shapes rely on this; a case that fills sets its own brush, and the caller's save
    // and restore undo it afterwards.
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case AppIcon::search:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case AppIcon::openInFull:
        p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
        p.drawLine(QPointF(20, 4), QPointF(13, 11));
        p.drawPolyline(QPolygonF({QPointF(10, 20), QPointF(4, 20), QPointF(4, 14)}));
        p.drawLine(QPointF(4, 20), QPointF(11, 13));
        break;
    case AppIcon::link:
        p.drawRoundedRect(QRectF(2, 8, 11, 8), 4, 4);
        p.drawRoundedRect(QRectF(11, 8, 11, 8), 4, 4);
        break;
    case AppIcon::pin: {
        // The head is filled without an outline; the pen comes back below for the needle, which
        // would otherwise not show.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath head;
        head.addRoundedRect(QRectF(8, 3, 8, 3), 1, 1);
        p.drawPath(head);
        p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(15, 6), QPointF(17, 14), QPointF(7, 14)}));
        p.setPen(stroke);
        p.drawLine(QPointF(12, 14), QPointF(12, 21));
        break;
    }
    case AppIcon::sparkle: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Four curves run from tip to tip with the centre as control point, which pulls the sides
        // inwards. For the large star, centre (10, 13) and radius 9 put the tips at (10, 4), (19,
        // 13), (10, 22) and (1, 13), still inside the grid.
        const auto star = [&p](QPointF c, double r) {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - r);
            path.quadTo(c, QPointF(c.x() + r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() + r));
            path.quadTo(c, QPointF(c.x() - r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() - r));
            p.drawPath(path);
        };
        star(QPointF(10, 13), 9);
        star(QPointF(19, 5), 4);
        break;
    }
    case AppIcon::bolt:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF(
            {QPointF(13, 2), QPointF(5, 14), QPointF(11, 14), QPointF(10, 22), QPointF(19, 9), QPointF(13, 9)}));
        break;
    case AppIcon::error:
        ringWithMark(7, 13, 17);
        break;
    case AppIcon::warning:
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20), QPointF(2, 20)}));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    case AppIcon::chevronRight:
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
        break;
    case AppIcon::pinOutline:
        // The same outline as the filled pin, in a thinner line; the needle goes back to the full
        // width.
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRoundedRect(QRectF(8, 3, 8, 3), 1, 1);
        p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(15, 6), QPointF(17, 14), QPointF(7, 14)}));
        p.setPen(stroke);
        p.drawLine(QPointF(12, 14), QPointF(12, 21));
        break;
    case AppIcon::chevronDown:
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
        break;
    case AppIcon::settings: {
        // A cog: eight square teeth around a ring with a hole.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = 0; i < 8; ++i) {
            // Saving and restoring per tooth keeps the rotations from adding up, so tooth i sits
            // at exactly i * 45 degrees.
            p.save();
            p.translate(12, 12);
            p.rotate(i * 45.0);
            // The tooth spans radius 5.5 to 10.5 and the ring ends at 7.5, so they overlap by 2
            // units and no gap shows between them.
            p.drawRoundedRect(QRectF(-2, -10.5, 4, 5), 1, 1);
            p.restore();
        }
        // The path's default odd-even fill leaves the inner circle empty, which makes the hole.
        QPainterPath ring;
        ring.addEllipse(QPointF(12, 12), 7.5, 7.5);
        ring.addEllipse(QPointF(12, 12), 3, 3);
        p.drawPath(ring);
        break;
    }
    case AppIcon::moreVertical:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (double y : {5.0, 12.0, 19.0})
            p.drawEllipse(QPointF(12, y), 2, 2);
        break;
    case AppIcon::unfoldMore:
        // The tips point away from each other here and towards each other in unfoldLess.
        p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
        p.drawPolyline(QPolygonF({QPointF(7, 15), QPointF(12, 20), QPointF(17, 15)}));
        break;
    case AppIcon::unfoldLess:
        p.drawPolyline(QPolygonF({QPointF(7, 4), QPointF(12, 9), QPointF(17, 4)}));
        p.drawPolyline(QPolygonF({QPointF(7, 20), QPointF(12, 15), QPointF(17, 20)}));
        break;
    case AppIcon::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        // Only the top and left edges of the rear sheet are drawn, since the front one hides the
        // rest.
        p.drawPolyline(QPolygonF({QPointF(16, 4), QPointF(6, 4), QPointF(4, 6), QPointF(4, 17)}));
        break;
    case AppIcon::arrowBack:
        p.drawLine(QPointF(20, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    case AppIcon::timer:
        // The dial is centred below the middle, its top at y = 6, to leave room for the button at
        // y = 2.5.
        p.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
        p.drawLine(QPointF(12, 13.5), QPointF(12, 9));
        p.drawLine(QPointF(9.5, 2.5), QPointF(14.5, 2.5));
        break;
    case AppIcon::lock:
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so this
        // is the upper half of the ellipse. It ends at y = 8, where the two lines take over down
        // to the body at y = 11.
        p.drawArc(QRectF(7.5, 3, 9, 10), 0, 180 * 16);
        p.drawLine(QPointF(7.5, 8), QPointF(7.5, 11));
        p.drawLine(QPointF(16.5, 8), QPointF(16.5, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        break;
    case AppIcon::history:
        // The negative span runs clockwise: from 200 degrees over the top to -90, the six o'clock
        // point. The 70 degrees left open are at the lower left, below the arrowhead.
        p.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -290 * 16);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(4.5, 12.5), QPointF(8.5, 10.5)}));
        p.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12), QPointF(15, 14)}));
        break;
    case AppIcon::listBullets:
        for (double y : {6.0, 12.0, 18.0}) {
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(9, y), QPointF(20, y));
        }
        break;
    case AppIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case AppIcon::trash:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(9, 7), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(14, 4), QPointF(15, 7));
        p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(7, 20), QPointF(17, 20), QPointF(18, 7)}));
        p.drawLine(QPointF(10, 11), QPointF(10, 16));
        p.drawLine(QPointF(14, 11), QPointF(14, 16));
        break;
    case AppIcon::edit:
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
        p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
        break;
    case AppIcon::plus:
        p.setPen(fine);
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case AppIcon::tune:
        p.setPen(fine);
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        // The knobs are filled and drawn after the lines, so they cover them.
        p.setBrush(color);
        p.drawEllipse(QPointF(9, 7), 2.4, 2.4);
        p.drawEllipse(QPointF(15, 17), 2.4, 2.4);
        break;
    case AppIcon::keyboard:
        p.setPen(fine);
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        // The keys land at x = 7, 10.3, 13.6 and 16.9.
        for (int i = 0; i < 4; ++i)
            p.drawPoint(QPointF(7 + i * 3.3, 10));
        p.drawLine(QPointF(8, 14.5), QPointF(16, 14.5));
        break;
    case AppIcon::chart:
        p.setPen(fine);
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        p.drawLine(QPointF(7, 20), QPointF(7, 12));
        p.drawLine(QPointF(12, 20), QPointF(12, 6));
        p.drawLine(QPointF(17, 20), QPointF(17, 14));
        break;
    case AppIcon::document:
        p.setPen(fine);
        sheet();
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(15, 16));
        break;
    case AppIcon::paperclip: {
        p.setPen(fine);
        // One continuous wire. arcTo takes whole degrees, unlike drawArc, and first joins the
        // current point to the start of the arc with a straight line. The negative sweeps run
        // clockwise: under the outer bend from (15.5, 16) to (8.5, 16), over the top from (8.5, 5)
        // to (13.5, 5), then under the inner bend from (13.5, 15) to (10.5, 15).
        QPainterPath path;
        path.moveTo(15.5, 7);
        path.lineTo(15.5, 16);
        path.arcTo(QRectF(8.5, 12.5, 7, 7), 0, -180);
        path.lineTo(8.5, 6);
        path.arcTo(QRectF(8.5, 2.5, 5, 5), 180, -180);
        path.lineTo(13.5, 15);
        path.arcTo(QRectF(10.5, 13.5, 3, 3), 0, -180);
        path.lineTo(10.5, 7);
        p.drawPath(path);
        break;
    }
    case AppIcon::fileImport:
        p.setPen(fine);
        sheet();
        p.drawLine(QPointF(12, 9), QPointF(12, 17));
        p.drawLine(QPointF(9, 14), QPointF(12, 17));
        p.drawLine(QPointF(15, 14), QPointF(12, 17));
        break;
    case AppIcon::refresh:
        // Runs counter-clockwise from 60 to 340 degrees; the arrowhead sits at the 60 degree end
        // of the 80 degree gap.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        p.drawPolyline(QPolygonF({QPointF(15, 3.5), QPointF(16.5, 6.5), QPointF(13.2, 7.5)}));
        break;
    case AppIcon::eye:
    case AppIcon::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // The curve goes only halfway to its control point: with ends at y = 12 and the control at
        // y = 2 the lid peaks at y = 7, and the lower one at y = 17.
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // Both eyes share the outline; only this one gets the slash.
        if (icon == AppIcon::eyeOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case AppIcon::save:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
        p.drawRect(QRectF(8, 4, 8, 5));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case AppIcon::info:
        // The error mark turned over: the dot is above the stroke.
        ringWithMark(11, 17, 7.5);
        break;
    case AppIcon::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case AppIcon::cloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        // Three clockwise arcs joined by straight lines: the left side from bottom to top, the
        // dome from 160 to 20 degrees, the right side from top to bottom. Closing the path draws
        // the flat base back to (7, 18).
        cloud.arcTo(QRectF(2, 10, 8, 8), 270, -180);
        cloud.arcTo(QRectF(6, 5, 11, 11), 160, -140);
        cloud.arcTo(QRectF(15, 10, 8, 8), 90, -180);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    }
    case AppIcon::signal:
        p.drawLine(QPointF(5, 20), QPointF(5, 16));
        p.drawLine(QPointF(10, 20), QPointF(10, 12));
        p.drawLine(QPointF(15, 20), QPointF(15, 8));
        p.drawLine(QPointF(20, 20), QPointF(20, 4));
        break;
    case AppIcon::book:
        // One line round both pages, starting and ending at the top of the spine; its last segment
        // then draws the spine itself.
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(7, 4), QPointF(3, 5), QPointF(3, 19), QPointF(7, 18),
                                  QPointF(12, 20), QPointF(17, 18), QPointF(21, 19), QPointF(21, 5), QPointF(17, 4),
                                  QPointF(12, 6), QPointF(12, 20)}));
        break;
    case AppIcon::globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // As tall as the ring but only 8 wide, so it reads as a meridian touching the ring at top
        // and bottom.
        p.drawEllipse(QRectF(8, 3, 8, 18));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case AppIcon::rocket: {
        QPainterPath body;
        body.moveTo(12, 2);
        // The two curves mirror each other about x = 12; keep their control points symmetrical
        // when changing one.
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
    case AppIcon::dropDown:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    case AppIcon::lightbulb:
        // From -30 to 210 degrees, which leaves the bottom 120 degrees open for the neck.
        p.drawArc(QRectF(6, 3, 12, 12), -30 * 16, 240 * 16);
        p.drawLine(QPointF(9, 14), QPointF(10, 17));
        p.drawLine(QPointF(15, 14), QPointF(14, 17));
        p.drawLine(QPointF(10, 17), QPointF(14, 17));
        p.drawLine(QPointF(10, 20), QPointF(14, 20));
        break;
    case AppIcon::move:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.setBrush(color);
        p.drawRect(QRectF(14, 13, 4, 3));
        break;
    }
}

} // namespace

void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color) {
    // The transform, render hint, pen and brush all change below; restoring them lets callers go
    // on with their own painter state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Each axis scales by itself, so a box that is not square stretches the icon.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    drawShape(painter, icon, color);
    painter.restore();
}

QIcon appIcon(AppIcon icon, const QColor& color, int size) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Size in device pixels: 18 at a ratio of 2 gives 36 by 36. Once the ratio is set on the
    // pixmap, painting is in logical pixels again, so the box below stays 18 wide.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintAppIcon(painter, icon, QRectF(0, 0, size, size), color);
    // Ends the painting before the pixmap is shared with the icon.
    painter.end();
    return QIcon(pixmap);
}
