#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>
#include <span>

// The modifiers a hotkey chord can hold, in the order a recorded chord lists them.
enum class HotkeyModifier { alt, capsLock, control, fn, meta, shift };

inline constexpr HotkeyModifier kAllHotkeyModifiers[] = {HotkeyModifier::alt,     HotkeyModifier::capsLock,
                                                         HotkeyModifier::control, HotkeyModifier::fn,
                                                         HotkeyModifier::meta,    HotkeyModifier::shift};

// Stored name: "alt", "capsLock", "control", "fn", "meta", "shift".
QString hotkeyModifierName(HotkeyModifier modifier);
// Exact match on the stored name; anything else is none.
std::optional<HotkeyModifier> hotkeyModifierFromName(QStringView name);
// Key-cap text: "Alt", "Caps Lock", "Ctrl", "Fn", "Meta", "Shift".
QString hotkeyModifierDisplayName(HotkeyModifier modifier);
// X11 modifier mask for XGrabKey (Shift, Lock, Control, Mod1 for Alt, Mod4 for
// Meta/Super); 0 for fn, which never reaches the X server.
quint32 x11ModifierMask(HotkeyModifier modifier);
// RegisterHotKey flag (MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN); 0 for the
// modifiers Windows cannot register (capsLock, fn).
quint32 windowsModifierFlag(HotkeyModifier modifier);

// USB HID keyboard/keypad page; a physical key is stored as this page | usage.
inline constexpr quint32 kHidKeyboardPage = 0x00070000;

// One key a user can put in a chord, with every code it goes by. The logical
// id is the Unicode code point of the key's unshifted character for printable
// keys and a fixed id in the 0x001'0000'0000 (named keys) or 0x002'0000'0000
// (keys that differ only by position: numpad, left/right modifiers) planes
// otherwise. The ids follow the widely used Flutter/Chromium key-code scheme,
// so chords already stored with them keep their meaning.
struct KeyInfo {
    const char* name;                       // stable identifier: "keyK", "comma", "numpad1"
    const char* displayName;                // "K", "Comma", "Numpad 1"
    quint32 usage;                          // kHidKeyboardPage | HID usage
    quint64 logicalId;                      // logical key id
    quint32 x11Keysym;                      // keysym on a US layout (NumLock on for the keypad)
    quint16 evdevCode;                      // Linux input code; the X11 keycode is this + 8
    quint8 windowsVirtualKey;               // VK_* code, 0 when Windows has none
    quint16 windowsScanCode;                // set-1 scan code; 0xE0xx for extended keys
    std::optional<HotkeyModifier> modifier; // the modifier this key is, if any

    quint32 x11Keycode() const { return quint32(evdevCode) + 8; }
    // The scan code without the extended prefix, as MapVirtualKey/SendInput take it.
    quint16 windowsScanCodeLow() const { return windowsScanCode & 0xFF; }
    bool windowsExtended() const { return (windowsScanCode & 0xFF00) == 0xE000; }
};

// Every known key: letters, digits, punctuation, F1-F24, editing and
// navigation keys, the keypad, then the modifier keys.
std::span<const KeyInfo> allKeys();

// Lookups answer the first matching key, or nullptr.
const KeyInfo* keyForUsage(quint32 usage);
const KeyInfo* keyForLogicalId(quint64 logicalId);
const KeyInfo* keyForName(QStringView name);
const KeyInfo* keyForEvdevCode(quint32 evdevCode);
const KeyInfo* keyForX11Keycode(quint32 keycode);
// Upper-case letter keysyms (what X reports with Shift held) find their letter key.
const KeyInfo* keyForX11Keysym(quint32 keysym);
// Enter and Numpad Enter share VK_RETURN; this answers Enter. Use the scan code
// to tell them apart.
const KeyInfo* keyForWindowsVirtualKey(quint32 virtualKey);
// `extended` is the KF_EXTENDED / LLKHF_EXTENDED flag of the key event.
const KeyInfo* keyForWindowsScanCode(quint32 scanCode, bool extended);
