/*
 * Tests the X display by opening a connection and closing it at once; an unset or empty DISPLAY
 * counts as unreachable.
 */
#include "platform/x11/x11_display_probe.h"

#include <cstdlib>

#include <X11/Xlib.h>

bool X11DisplayProbe::x11DisplayReachable() const {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

std::unique_ptr<DisplayProbe> DisplayProbe::forPlatform() {
    return std::make_unique<X11DisplayProbe>();
}
