/*
 * Animates a three-quarter arc: a timer running between show and hide advances the angle and asks
 * for a repaint.
 */
#include "ui/widgets/busy_indicator.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"

#include <QPainter>

BusyIndicator::BusyIndicator(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    setAccessibleName(tr("Working"));
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent*) {
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(themeRoleColor(palette(), SchemeRole::primary), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles grow counter-clockwise, so the minus turns it clockwise; twelve steps of 30
    // degrees make a turn in about 480 ms.
    p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
}
