#pragma once

#include "platform/display_probe.h"

// A window system the test describes; every question is counted.
class FakeDisplayProbe final : public DisplayProbe {
public:
    bool needsX11Display() const override { return needsX11; }
    bool x11DisplayReachable() const override {
        ++reachabilityChecks;
        return reachable;
    }

    bool needsX11 = true;
    bool reachable = true;
    mutable int reachabilityChecks = 0;
};
