#pragma once

#include <QtGlobal>
#include <memory>

class QWindow;

// Window-manager hints that the toolkit's window flags do not state
// explicitly on every system. The palette must stay out of the taskbar and
// above other windows even under window managers that infer neither from the
// window type, so the window service sets both through this interface.
class WindowHints {
public:
    virtual ~WindowHints() = default;

    // Keeps the window out of the taskbar and the pager (true), or lets it
    // back in (false). Works on hidden and on shown windows.
    virtual void setSkipTaskbar(QWindow& window, bool skip) = 0;
    // Asks the window manager to keep the window above all others (true), or
    // to stack it normally again (false). Works on hidden and on shown windows.
    virtual void setKeepAbove(QWindow& window, bool above) = 0;

    // Records `time` (a window-system time stamp of a user action, such as a
    // hotkey press) as the window's latest user activity, so that a window
    // manager with focus-stealing prevention lets it take the focus when it
    // is mapped. Nothing where the system has no such notion.
    virtual void setUserActionTime(QWindow& window, quint32 time) {
        Q_UNUSED(window);
        Q_UNUSED(time);
    }
    // Asks the window manager to activate the shown window on behalf of the
    // user action at `time` (not as a pager or a user click would).
    virtual void activateForUserAction(QWindow& window, quint32 time) {
        Q_UNUSED(window);
        Q_UNUSED(time);
    }

    // The backend of the running window system; a backend that does nothing
    // where the toolkit's flags already say everything (or no window system
    // is present, as on the offscreen platform).
    static std::unique_ptr<WindowHints> forPlatform();
};

// For systems whose toolkit flags suffice, and for tests.
class NoWindowHints final : public WindowHints {
public:
    void setSkipTaskbar(QWindow&, bool) override {}
    void setKeepAbove(QWindow&, bool) override {}
};
