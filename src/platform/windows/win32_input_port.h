#pragma once

// Plain Win32 and the standard library only, so it is compile-checked with
// mingw-w64 on Linux.
#include "platform/windows/windows_input_records.h"

#include <cstdint>

// GetAsyncKeyState and SendInput of user32.
class Win32InputPort final : public WindowsInputPort {
public:
    std::int16_t asyncKeyState(int virtualKey) override;
    void sendInput(const std::vector<std::byte>& block) override;
};

// The foreground window calls of user32, with window handles widened to 64 bits.
namespace win32_foreground {

// GetForegroundWindow; 0 when no window is in the foreground.
std::uint64_t foregroundWindow();
// Whether the handle still names a window.
bool windowExists(std::uint64_t window);
// Restores the window if it is minimised and asks for it to be the foreground
// window; the caller checks foregroundWindow() for the outcome, since Windows
// may refuse or grant it later.
void bringToForeground(std::uint64_t window);

} // namespace win32_foreground
