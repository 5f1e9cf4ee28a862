/*
 * Turns mouse input on the strip into two signals. A left press records where it happened, a move
 * far enough from that point emits dragStarted, and a release ends the attempt. Presses on the
 * button go to the button itself, so a click there emits expandClicked and cannot start a drag.
 */
#include "ui/palette/palette_header_strip.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

PaletteHeaderStrip::PaletteHeaderStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paletteHeaderStrip"));
    setFixedHeight(32);
    setAccessibleName(tr("Move the palette"));
    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("paletteExpandButton"));
    m_expand->setToolTip(tr("Open in full window  (or press the hotkey again)"));
    m_expand->setAccessibleName(m_expand->toolTip());
    m_expand->setFocusPolicy(Qt::NoFocus);
    m_expand->setAutoRaise(true);
    m_expand->setIconSize(QSize(16, 16));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 6, 2);
    // The stretch pushes the button to the right edge and leaves the rest of the strip bare to
    // receive drag presses.
    layout->addStretch(1);
    layout->addWidget(m_expand);
    connect(m_expand, &QToolButton::clicked, this, &PaletteHeaderStrip::expandClicked);
    _syncTheme();
}

void PaletteHeaderStrip::_syncTheme() {
    m_expand->setIcon(appIcon(AppIcon::openInFull, themeRoleColor(palette(), SchemeRole::onSurfaceVariant), 16));
}

void PaletteHeaderStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void PaletteHeaderStrip::mouseMoveEvent(QMouseEvent* event) {
    // Small jitters during a press don't count: with a start distance of 10, moving 6 right and 3
    // down gives 9 and is ignored, while 6 and 4 starts the drag.
    if (m_pressed && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the signal, so one press starts at most one drag however far the mouse
        // goes on moving.
        m_pressed = false;
        Q_EMIT dragStarted();
    }
    QWidget::mouseMoveEvent(event);
}

void PaletteHeaderStrip::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void PaletteHeaderStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
