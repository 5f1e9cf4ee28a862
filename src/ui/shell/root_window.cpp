/*
 * Keeps two pages in a stack and shows the one the mode notifier's value selects. The constructor
 * fills both with empty placeholders, so modes can switch before the real screens are installed.
 * Close, resize and activation events are turned into signals for others to act on. Showing the
 * window arms a flag that the next paint clears, which gives one signal per showing.
 */
#include "ui/shell/root_window.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Off unless asked for (QT_LOGGING_RULES="tandry.perf.debug=true").
Q_LOGGING_CATEGORY(lcPerf, "tandry.perf", QtInfoMsg)

} // namespace

RootWindow::RootWindow(AppModeNotifier& mode, QWidget* parent) : QWidget(parent), m_mode(mode) {
    setWindowTitle(QStringLiteral("Tandry Text"));
    setObjectName(QStringLiteral("tandryRootWindow"));

    m_stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_paletteView = new QWidget(m_stack);
    m_paletteView->setObjectName(QStringLiteral("paletteView"));

    m_fullWindowView = new QWidget(m_stack);
    m_fullWindowView->setObjectName(QStringLiteral("fullWindowView"));

    m_stack->addWidget(m_paletteView);
    m_stack->addWidget(m_fullWindowView);

    resize(900, 620);
    connect(&m_mode, &AppModeNotifier::changed, this, [this] { showMode(m_mode.value()); });
    showMode(m_mode.value());
}

void RootWindow::setPaletteScreen(QWidget* screen) {
    // Asked before the swap, because removing the current page makes the stack choose another by
    // itself.
    const bool current = m_stack->currentWidget() == m_paletteView;
    m_stack->insertWidget(m_stack->indexOf(m_paletteView), screen);
    m_stack->removeWidget(m_paletteView);
    // removeWidget() only takes the page out of the stack and leaves it alive as a child.
    m_paletteView->deleteLater();
    m_paletteView = screen;
    if (current)
        m_stack->setCurrentWidget(m_paletteView);
}

void RootWindow::setFullWindowScreen(QWidget* screen) {
    const bool current = m_stack->currentWidget() == m_fullWindowView;
    m_stack->insertWidget(m_stack->indexOf(m_fullWindowView), screen);
    m_stack->removeWidget(m_fullWindowView);
    m_fullWindowView->deleteLater();
    m_fullWindowView = screen;
    if (current)
        m_stack->setCurrentWidget(m_fullWindowView);
}

void RootWindow::crossFadeFromCurrentLook(int durationMs) {
    // A hidden or empty window has no look to fade from.
    if (!isVisible() || size().isEmpty())
        return;
    auto* picture = new QLabel(this);
    // The label is still hidden here, so it does not appear in its own picture. Call this before
    // changing the look.
    picture->setPixmap(grab());
    picture->setGeometry(rect());
    // Clicks reach the screen beneath during the fade.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* opacity = new QGraphicsOpacityEffect(picture);
    opacity->setOpacity(1.0);
    picture->setGraphicsEffect(opacity);
    picture->show();
    picture->raise();
    auto* fade = new QPropertyAnimation(opacity, "opacity", picture);
    fade->setDuration(durationMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The effect and the animation belong to the picture, so deleting it frees all three.
    connect(fade, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    fade->start();
}

void RootWindow::showMode(AppMode mode) {
    m_shownMode = mode;
    m_stack->setCurrentWidget(mode == AppMode::palette ? m_paletteView : m_fullWindowView);
}

void RootWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides: the process lives on in the tray.
    event->ignore();
    // Nothing here hides the window; that is left to the receiver of this signal.
    Q_EMIT closeRequested();
}

void RootWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized(size());
}

void RootWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_firstPaintPending = true;
    m_sinceShown.start();
}

void RootWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_firstPaintPending) {
        // Cleared before the signal, so a repaint caused by a receiver does not emit it again.
        m_firstPaintPending = false;
        // Nanoseconds divided by 1e6 give milliseconds: 12345678 is logged as 12.3.
        if (m_shownMode == AppMode::fullWindow)
            qCDebug(lcPerf).noquote() << QStringLiteral("editor on screen %1 ms after the request")
                                             .arg(double(m_sinceShown.nsecsElapsed()) / 1e6, 0, 'f', 1);
        Q_EMIT shownOnScreen();
    }
}

void RootWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event also comes when the window loses activation; the second test leaves only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT focusGained();
}
