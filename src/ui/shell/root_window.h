#pragma once

#include "state/app_mode_notifier.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedWidget;

// The application's one window. It is never destroyed while the process
// runs: a close request only hides it (the tray's quit item ends the
// process). It shows the palette screen in palette mode and the full-window
// screen otherwise.
// When the theme switches it cross-fades from a picture of the old look.
class RootWindow final : public QWidget {
    Q_OBJECT
public:
    explicit RootWindow(AppModeNotifier& mode, QWidget* parent = nullptr);

    // Installs the palette screen (the window takes ownership).
    void setPaletteScreen(QWidget* screen);
    QWidget* paletteScreen() const { return m_paletteView; }
    // Installs the full-window screen (the window takes ownership).
    void setFullWindowScreen(QWidget* screen);
    QWidget* fullWindowScreen() const { return m_fullWindowView; }
    // Lays a picture of the window as it looks now over it and fades it out
    // over `durationMs`, so whatever changes underneath appears gradually.
    void crossFadeFromCurrentLook(int durationMs);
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
    QWidget* m_fullWindowView;
    AppMode m_shownMode = AppMode::fullWindow;
    bool m_firstPaintPending = false;
    // From showing the window to its first paint.
    QElapsedTimer m_sinceShown;
};
