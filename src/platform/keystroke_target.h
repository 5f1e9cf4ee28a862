#pragma once

#include "platform/terminal_profile.h"

#include <QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>

// The window that synthetic keystrokes land in. A capture remembers it so that
// the result goes back into the same window: between the copy and the paste
// the palette takes the focus, and the window manager does not always hand it
// back to the program the text came from.
class KeystrokeTarget {
public:
    // A native window handle (an X11 window id, a Windows HWND), widened so one
    // type serves every backend.
    using WindowId = std::uint64_t;

    virtual ~KeystrokeTarget() = default;

    // The window that has the keyboard focus now; none when nothing is focused
    // or the window system does not say.
    virtual std::optional<WindowId> activeWindow() = 0;

    // Asks the window system to make the window active again and waits, for a
    // bounded time and without blocking the event loop, until it reports that
    // window as the active one. Answers whether it is active at the end; false
    // at once when the window no longer exists.
    virtual QCoro::Task<bool> activate(WindowId window) = 0;

    // The window's WM_CLASS, which tells a terminal emulator from other
    // programs (see terminalProfileFor); none when the window has none, no
    // longer exists, or the window system has no such name.
    virtual std::optional<WindowClass> windowClass(WindowId window) = 0;

    // The backend of the running window system, or one that knows no windows.
    static std::unique_ptr<KeystrokeTarget> forPlatform();
};

// Knows no active window and cannot activate any; captures made with it
// remember no source, so pastes go to whatever window has the focus.
class NoKeystrokeTarget final : public KeystrokeTarget {
public:
    std::optional<WindowId> activeWindow() override;
    QCoro::Task<bool> activate(WindowId window) override;
    std::optional<WindowClass> windowClass(WindowId window) override;
};
