#pragma once

#include <memory>

// What the tray application needs from the window system, asked before its
// application object exists. The toolkit aborts the process when it cannot
// reach a display, so the start-up asks here first and answers the user
// itself. No toolkit call may happen behind this interface.
class DisplayProbe {
public:
    virtual ~DisplayProbe() = default;

    // Whether this build's desktop backends (hotkeys, synthetic keys,
    // clipboard watching) talk to an X server and so need one to run.
    virtual bool needsX11Display() const = 0;
    // Whether the X display named by DISPLAY accepts a connection now. Opens
    // a short connection of its own and closes it again; false when DISPLAY
    // is unset or empty.
    virtual bool x11DisplayReachable() const = 0;

    // The probe of the system this build runs on.
    static std::unique_ptr<DisplayProbe> forPlatform();
};
