#pragma once

// The byte layout of the keyboard records handed to the Windows SendInput call,
// and the rules for which records a copy or paste sends. Pure standard C++ so
// it is unit-tested on every platform and compile-checked with mingw-w64; the
// Windows backend only passes the finished block on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace windows_input {

// Virtual-key codes.
inline constexpr std::uint16_t kVkShift = 0x10;
inline constexpr std::uint16_t kVkControl = 0x11;
inline constexpr std::uint16_t kVkMenu = 0x12; // Alt
inline constexpr std::uint16_t kVkLeftWin = 0x5B;
inline constexpr std::uint16_t kVkRightWin = 0x5C;
inline constexpr std::uint16_t kVkC = 0x43;
inline constexpr std::uint16_t kVkV = 0x56;
inline constexpr std::uint16_t kVkInsert = 0x2D;

// INPUT.type for keyboard input, and KEYBDINPUT.dwFlags for a release.
inline constexpr std::uint32_t kInputKeyboard = 1;
inline constexpr std::uint32_t kKeyEventKeyUp = 2;
// KEYEVENTF_EXTENDEDKEY: Insert of the navigation block, not the keypad's 0.
inline constexpr std::uint32_t kKeyEventExtendedKey = 1;

// sizeof(INPUT) on 64-bit Windows, and the offsets of the fields we fill.
inline constexpr std::size_t kInputRecordSize = 40;
inline constexpr std::size_t kTypeOffset = 0;
inline constexpr std::size_t kVirtualKeyOffset = 8;
inline constexpr std::size_t kScanCodeOffset = 10;
inline constexpr std::size_t kFlagsOffset = 12;
inline constexpr std::size_t kTimeOffset = 16;
inline constexpr std::size_t kExtraInfoOffset = 24;

// The modifiers a hotkey may still hold down, in the order they are tested
// and released.
inline constexpr std::uint16_t kHeldModifierOrder[] = {kVkControl, kVkShift, kVkMenu, kVkLeftWin, kVkRightWin};

// One synthetic key event: a press (flags 0) or a release (kKeyEventKeyUp).
struct KeyEvent {
    std::uint16_t virtualKey = 0;
    std::uint32_t flags = 0;
    bool operator==(const KeyEvent&) const = default;
};

// Fills one 40-byte INPUT record in place: keyboard type, the key, no scan
// code, the flags, no time stamp and no extra information. The record is
// written byte by byte in Windows' little-endian order.
void setKeyInput(std::byte* record, std::uint16_t key, std::uint32_t flags);

// One zero-filled block of 40 bytes per event, ready for one SendInput call.
std::vector<std::byte> buildInputBlock(const std::vector<KeyEvent>& events);

// The four events of Ctrl+key: Ctrl down, key down, key up, Ctrl up.
std::vector<KeyEvent> keyComboEvents(std::uint16_t key);

// Each modifier down in the given order, the key down and up, the modifiers
// up in reverse order. The key's own events also carry keyFlags.
std::vector<KeyEvent> chordEvents(const std::vector<std::uint16_t>& modifiers, std::uint16_t key,
                                  std::uint32_t keyFlags = 0);

// Whether a GetAsyncKeyState result says the key is down (bit 15).
bool isKeyDownState(std::int16_t asyncKeyState);

// A release for every modifier that isKeyDown reports as down, in the order
// of kHeldModifierOrder; empty when none is held.
std::vector<KeyEvent> heldModifierReleases(const std::function<bool(std::uint16_t)>& isKeyDown);

} // namespace windows_input

// The two user32 calls the Windows keystroke simulator needs, behind an
// interface so that its sequencing is tested without Windows.
class WindowsInputPort {
public:
    virtual ~WindowsInputPort() = default;

    // GetAsyncKeyState of the virtual key.
    virtual std::int16_t asyncKeyState(int virtualKey) = 0;
    // One SendInput call with every record of the block (40 bytes each). The
    // result is not examined: a program that ignores synthetic input simply
    // sees nothing, and there is no better answer to give the user.
    virtual void sendInput(const std::vector<std::byte>& block) = 0;
};
