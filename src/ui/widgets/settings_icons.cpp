/*
 * Draws line icons into pixmaps and looks up theme colours for a palette. settingsIcon prepares a
 * transparent pixmap, a scaled painter and a round-capped pen, then paint adds the strokes of the
 * chosen icon in 24-unit coordinates. The painter state is set afresh for each icon, so a case in
 * paint may change the brush without restoring it.
 */
#include "ui/widgets/settings_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Each icon is drawn in a 24 x 24 box.
void paint(QPainter& p, SettingsIcon icon) {
    switch (icon) {
    case SettingsIcon::tune:
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(4, 17), QPointF(20, 17));
        // Fills the knobs with the line colour, which also hides the rails behind them;
        // settingsIcon starts with no brush.
        p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(9, 7), 2.4, 2.4);
        p.drawEllipse(QPointF(15, 17), 2.4, 2.4);
        break;
    case SettingsIcon::keyboard:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        // Four dots at x = 7, 10.3, 13.6 and 16.9; the round pen cap makes each point visible as a
        // dot.
        for (int i = 0; i < 4; ++i)
            p.drawPoint(QPointF(7 + i * 3.3, 10));
        p.drawLine(QPointF(8, 14.5), QPointF(16, 14.5));
        break;
    case SettingsIcon::chart:
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        p.drawLine(QPointF(7, 20), QPointF(7, 12));
        p.drawLine(QPointF(12, 20), QPointF(12, 6));
        p.drawLine(QPointF(17, 20), QPointF(17, 14));
        break;
    case SettingsIcon::plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case SettingsIcon::pencil: {
        QPainterPath path;
        path.moveTo(5, 19);
        path.lineTo(6, 15);
        path.lineTo(16, 5);
        path.lineTo(19, 8);
        path.lineTo(9, 18);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(14, 7), QPointF(17, 10));
        break;
    }
    case SettingsIcon::bin:
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(10, 7), QPointF(10, 4.5));
        p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        p.drawLine(QPointF(14, 4.5), QPointF(14, 7));
        p.drawRoundedRect(QRectF(7, 7, 10, 13), 1.5, 1.5);
        p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 16.5));
        p.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 16.5));
        break;
    case SettingsIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case SettingsIcon::document: {
        QPainterPath path;
        path.moveTo(6, 3.5);
        path.lineTo(14, 3.5);
        path.lineTo(18, 7.5);
        path.lineTo(18, 20.5);
        path.lineTo(6, 20.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(15, 16));
        break;
    }
    case SettingsIcon::paperclip: {
        QPainterPath path;
        path.moveTo(15.5, 7);
        path.lineTo(15.5, 16);
        // Qt measures arc angles counter-clockwise from three o'clock, so 0 with a sweep of -180
        // runs from the right end (15.5, 16) through the bottom to (8.5, 16).
        path.arcTo(QRectF(8.5, 12.5, 7, 7), 0, -180);
        path.lineTo(8.5, 6);
        // Starting at 180 with the same negative sweep goes over the top instead, from (8.5, 5) to
        // (13.5, 5); arcTo first joins the current point (8.5, 6) to the arc's start.
        path.arcTo(QRectF(8.5, 2.5, 5, 5), 180, -180);
        path.lineTo(13.5, 15);
        path.arcTo(QRectF(10.5, 13.5, 3, 3), 0, -180);
        path.lineTo(10.5, 7);
        p.drawPath(path);
        break;
    }
    case SettingsIcon::fileImport: {
        QPainterPath path;
        path.moveTo(6, 3.5);
        path.lineTo(14, 3.5);
        path.lineTo(18, 7.5);
        path.lineTo(18, 20.5);
        path.lineTo(6, 20.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(12, 9), QPointF(12, 17));
        p.drawLine(QPointF(9, 14), QPointF(12, 17));
        p.drawLine(QPointF(15, 14), QPointF(12, 17));
        break;
    }
    }
}

} // namespace

QIcon settingsIcon(SettingsIcon icon, const QColor& color, int size) {
    // Falls back to 1.0 when no application object exists.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    // Has to precede the painter, which then works in logical pixels. With size 18 and ratio 2 the
    // pixmap has 36 x 36 device pixels, while the painter sees 18 x 18.
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit box to the requested size and scales the pen as well: at size 18 the factor
    // is 0.75 and the 1.8 stroke becomes 1.35 logical pixels.
    p.scale(size / 24.0, size / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    paint(p, icon);
    p.end();
    return QIcon(pixmap);
}

#include "ui/theme/color_scheme.h"

#include <QPalette>

QColor themeRoleColor(const QPalette& palette, SchemeRole role) {
    // Lightness runs from 0 to 255, so a window colour of 127 selects dark and 128 light. The
    // palette decides only this; the returned colour comes from the generated scheme.
    const Brightness brightness =
        palette.color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
    return ColorScheme::generated(brightness).color(role);
}
