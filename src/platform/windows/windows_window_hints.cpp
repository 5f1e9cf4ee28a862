#include "platform/window_hints.h"

// On Windows the toolkit's flags already say everything: a tool window has no
// taskbar button and the stays-on-top flag makes it topmost.
std::unique_ptr<WindowHints> WindowHints::forPlatform() {
    return std::make_unique<NoWindowHints>();
}
