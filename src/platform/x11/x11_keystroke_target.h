#pragma once

#include "platform/keystroke_target.h"

#include <chrono>

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

// The focused window as the window manager reports it (_NET_ACTIVE_WINDOW on
// the root window), and reactivation through the same property's client
// message, sent with source indication 2 ("pager"): window managers honour
// that without the focus-stealing prevention they apply to ordinary programs.
class X11KeystrokeTarget final : public KeystrokeTarget {
public:
    // Both handles are the same connection: Xlib's and xcb's view of it.
    X11KeystrokeTarget(Display* display, xcb_connection_t* connection,
                       std::chrono::milliseconds activationTimeout = std::chrono::milliseconds(1000),
                       std::chrono::milliseconds pollInterval = std::chrono::milliseconds(20));

    std::optional<WindowId> activeWindow() override;
    QCoro::Task<bool> activate(WindowId window) override;
    // Read through xcb, whose replies carry their own errors: the window may be
    // gone by now, and a BadWindow must not reach a process-wide error handler.
    std::optional<WindowClass> windowClass(WindowId window) override;

    // A target on the toolkit's X connection, or none off X11.
    static std::unique_ptr<X11KeystrokeTarget> fromApplication();

private:
    // Whether the window manager still lists the window; true when it keeps no
    // list, so that the attempt is made anyway.
    bool _isManaged(WindowId window);

    Display* m_display;
    xcb_connection_t* m_connection;
    std::chrono::milliseconds m_activationTimeout;
    std::chrono::milliseconds m_pollInterval;
};
