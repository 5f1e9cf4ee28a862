#pragma once

#include "state/app_mode_notifier.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// The application's one window. It is never destroyed while the process
// runs: a close request only hides it (the tray's quit item ends the
// process). It shows the palette screen in palette mode and the full-window
// screen otherwise; until those screens exist, a plain view of the captured
// text stands in for the palette and an empty main view for the full window.
class RootWindow final : public QWidget {
    Q_OBJECT
public:
    explicit RootWindow(AppModeNotifier& mode, QWidget* parent = nullptr);

    // The text the palette works on (the last capture).
    void setCapturedText(const QString& text);
    QString capturedText() const;
    AppMode shownMode() const { return m_shownMode; }

Q_SIGNALS:
    // Window events the controller listens to.
    void resized(const QSize& size);
    void focusGained();
    void closeRequested();
    // The first paint after the window was shown: it is on screen now.
    void shownOnScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showMode(AppMode mode);

    AppModeNotifier& m_mode;
    QStackedWidget* m_stack;
    QWidget* m_paletteView;
    QPlainTextEdit* m_capturedView;
    QWidget* m_fullWindowView;
    AppMode m_shownMode = AppMode::fullWindow;
    bool m_firstPaintPending = false;
};
