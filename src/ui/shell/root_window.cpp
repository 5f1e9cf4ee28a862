#include "ui/shell/root_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

RootWindow::RootWindow(AppModeNotifier& mode, QWidget* parent) : QWidget(parent), m_mode(mode) {
    setWindowTitle(QStringLiteral("Tandry Text"));
    setObjectName(QStringLiteral("tandryRootWindow"));

    m_stack = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_paletteView = new QWidget(m_stack);
    m_paletteView->setObjectName(QStringLiteral("paletteView"));
    auto* paletteLayout = new QVBoxLayout(m_paletteView);
    m_capturedView = new QPlainTextEdit(m_paletteView);
    m_capturedView->setObjectName(QStringLiteral("capturedText"));
    m_capturedView->setReadOnly(true);
    m_capturedView->setPlaceholderText(QStringLiteral("Select some text in any app first."));
    paletteLayout->addWidget(m_capturedView);

    m_fullWindowView = new QWidget(m_stack);
    m_fullWindowView->setObjectName(QStringLiteral("fullWindowView"));

    m_stack->addWidget(m_paletteView);
    m_stack->addWidget(m_fullWindowView);

    resize(900, 620);
    connect(&m_mode, &AppModeNotifier::changed, this, [this] { showMode(m_mode.value()); });
    showMode(m_mode.value());
}

void RootWindow::setCapturedText(const QString& text) {
    m_capturedView->setPlainText(text);
}

QString RootWindow::capturedText() const {
    return m_capturedView->toPlainText();
}

void RootWindow::showMode(AppMode mode) {
    m_shownMode = mode;
    m_stack->setCurrentWidget(mode == AppMode::palette ? m_paletteView : m_fullWindowView);
}

void RootWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides: the process lives on in the tray.
    event->ignore();
    Q_EMIT closeRequested();
}

void RootWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Q_EMIT resized(size());
}

void RootWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_firstPaintPending = true;
}

void RootWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_firstPaintPending) {
        m_firstPaintPending = false;
        Q_EMIT shownOnScreen();
    }
}

void RootWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT focusGained();
}
