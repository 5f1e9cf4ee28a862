/*
 * Paints the grip and turns a left-button drag into a series of vertical steps, with m_lastY
 * holding the last position and, by being set, marking that a drag is under way.
 */
#include "ui/palette/palette_resize_handle.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"

#include <QMouseEvent>
#include <QPainter>

PaletteResizeHandle::PaletteResizeHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paletteResizeHandle"));
    setAccessibleName(tr("Resize the preview"));
    setFixedHeight(14);
    setCursor(Qt::SizeVerCursor);
}

void PaletteResizeHandle::paintEvent(QPaintEvent*) {
    const ColorScheme theme = themeScheme(palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, width(), 1), theme.color(SchemeRole::outlineVariant));
    p.setPen(Qt::NoPen);
    p.setBrush(theme.color(SchemeRole::outline));
    // The 32-pixel grip is centred: in a width of 400 it runs from x 184 to 216.
    p.drawRoundedRect(QRectF(width() / 2.0 - 16, 6, 32, 3), 1.5, 1.5);
}

void PaletteResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_lastY = event->globalPosition().y();
}

void PaletteResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_lastY)
        return;
    // Global coordinates, because the handle itself moves as the preview is resized and a local
    // position would shift with it. Each step counts from the previous event: 500, 488, 490 gives
    // -12, then 2.
    const double y = event->globalPosition().y();
    const double dy = y - *m_lastY;
    m_lastY = y;
    if (dy != 0)
        Q_EMIT dragged(dy);
}

void PaletteResizeHandle::mouseReleaseEvent(QMouseEvent*) {
    m_lastY.reset();
}
