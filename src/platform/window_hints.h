#pragma once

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
