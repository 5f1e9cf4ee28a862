#include "platform/display_probe.h"

namespace {

// The Windows backends use the interactive desktop the process starts on;
// there is nothing to reach first.
class WindowsDisplayProbe final : public DisplayProbe {
public:
    bool needsX11Display() const override { return false; }
    bool x11DisplayReachable() const override { return false; }
};

} // namespace

std::unique_ptr<DisplayProbe> DisplayProbe::forPlatform() {
    return std::make_unique<WindowsDisplayProbe>();
}
