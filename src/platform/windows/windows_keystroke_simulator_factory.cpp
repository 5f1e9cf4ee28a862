#include "platform/windows/windows_keystroke_simulator.h"

#include "platform/windows/win32_input_port.h"

// Windows picks the input-queue simulator; the record building and the
// sequencing live in the portable part, only the user32 calls are here.
std::unique_ptr<KeystrokeSimulator> KeystrokeSimulator::forPlatform() {
    return std::make_unique<WindowsKeystrokeSimulator>(std::make_unique<Win32InputPort>());
}
