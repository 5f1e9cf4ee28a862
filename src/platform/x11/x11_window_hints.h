#pragma once

#include "platform/window_hints.h"

#include <initializer_list>

struct _XDisplay;

// _NET_WM_STATE hints on X11 (EWMH). Qt maps Qt::Tool and
// Qt::WindowStaysOnTopHint to a window type and to ABOVE, but never states
// SKIP_TASKBAR, and a quick hide/show can lose the state it wrote: the window
// manager erases _NET_WM_STATE when it withdraws a window. So the states are
// written into the property while the window is hidden (read by the window
// manager when it maps the window) and requested again by client message once
// the window is shown (the only form a window manager honours for a mapped
// window).
class X11WindowHints final : public WindowHints {
public:
    // `display` is the application's own X connection; null (no X11) turns
    // every call into a no-op.
    explicit X11WindowHints(_XDisplay* display);

    // Uses the running application's X connection, if it has one.
    static std::unique_ptr<X11WindowHints> fromApplication();

    void setSkipTaskbar(QWindow& window, bool skip) override;
    void setKeepAbove(QWindow& window, bool above) override;
    void setUserActionTime(QWindow& window, quint32 time) override;
    void activateForUserAction(QWindow& window, quint32 time) override;

private:
    void _setStates(QWindow& window, std::initializer_list<const char*> stateNames, bool on);

    _XDisplay* m_display;
};
