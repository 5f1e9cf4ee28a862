#pragma once

#include "platform/display_probe.h"

// Asks Xlib directly, before the toolkit exists: a display the toolkit could
// not open would end the process in an abort.
class X11DisplayProbe final : public DisplayProbe {
public:
    bool needsX11Display() const override { return true; }
    bool x11DisplayReachable() const override;
};
