#include "platform/primary_selection.h"

// Windows has no PRIMARY selection, and its keystroke target reports no
// window class, so no window counts as a terminal there: consoles and Windows
// Terminal copy with Ctrl+C while text is selected (which it is when the
// hotkey is pressed), and they keep getting the ordinary Ctrl+C and Ctrl+V.
std::unique_ptr<PrimarySelection> PrimarySelection::forPlatform() {
    return std::make_unique<NoPrimarySelection>();
}
