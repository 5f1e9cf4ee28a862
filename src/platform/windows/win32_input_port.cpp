#include "platform/windows/win32_input_port.h"

#include <cstddef>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The records are built byte by byte elsewhere; these checks make sure that
// layout is the one this toolchain's INPUT really has.
static_assert(sizeof(void*) != 8 || sizeof(INPUT) == windows_input::kInputRecordSize);
static_assert(sizeof(void*) != 8 || offsetof(INPUT, ki) == windows_input::kVirtualKeyOffset);
static_assert(sizeof(void*) != 8 || offsetof(INPUT, ki.wVk) == windows_input::kVirtualKeyOffset);
static_assert(sizeof(void*) != 8 || offsetof(INPUT, ki.wScan) == windows_input::kScanCodeOffset);
static_assert(sizeof(void*) != 8 || offsetof(INPUT, ki.dwFlags) == windows_input::kFlagsOffset);
static_assert(sizeof(void*) != 8 || offsetof(INPUT, ki.time) == windows_input::kTimeOffset);
static_assert(sizeof(void*) != 8 || offsetof(INPUT, ki.dwExtraInfo) == windows_input::kExtraInfoOffset);
static_assert(INPUT_KEYBOARD == windows_input::kInputKeyboard);
static_assert(KEYEVENTF_KEYUP == windows_input::kKeyEventKeyUp);
static_assert(VK_CONTROL == windows_input::kVkControl && VK_SHIFT == windows_input::kVkShift &&
              VK_MENU == windows_input::kVkMenu && VK_LWIN == windows_input::kVkLeftWin &&
              VK_RWIN == windows_input::kVkRightWin);

std::int16_t Win32InputPort::asyncKeyState(int virtualKey) {
    return static_cast<std::int16_t>(GetAsyncKeyState(virtualKey));
}

void Win32InputPort::sendInput(const std::vector<std::byte>& block) {
    const auto count = static_cast<UINT>(block.size() / windows_input::kInputRecordSize);
    if (count == 0)
        return;
    // The block comes from operator new, which aligns it for any INPUT. SendInput
    // only reads the records; its signature just lacks the const.
    auto* records = reinterpret_cast<INPUT*>(const_cast<std::byte*>(block.data()));
    SendInput(count, records, static_cast<int>(windows_input::kInputRecordSize));
}

namespace win32_foreground {

namespace {

HWND toHandle(std::uint64_t window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

} // namespace

std::uint64_t foregroundWindow() {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(GetForegroundWindow()));
}

bool windowExists(std::uint64_t window) {
    return window != 0 && IsWindow(toHandle(window)) != FALSE;
}

void bringToForeground(std::uint64_t window) {
    const HWND handle = toHandle(window);
    if (IsIconic(handle))
        ShowWindow(handle, SW_RESTORE);
    SetForegroundWindow(handle);
}

} // namespace win32_foreground
