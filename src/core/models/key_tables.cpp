/*
 * Holds one constant table of keys and translates between the ways a key is identified: stored
 * name, HID usage, logical id and the X11, evdev and Windows codes. The lookups scan that table
 * from the top and return a pointer to the first matching row, or nullptr, so row order decides
 * wherever two rows share a value. The rows live as long as the program, and callers neither own
 * nor free them. Separate functions turn modifiers into stored names, display names and the bit
 * flags of X11 and Windows.
 */
#include "core/models/key_tables.h"

#include <array>

namespace {

// Columns: name, display name, HID usage, logical id, X11 keysym, evdev code,
// Windows virtual key, Windows scan code, modifier.
constexpr std::array kKeys = std::to_array<KeyInfo>({
    {"keyA", "A", 0x00070004, 0x00000000061, 0x0061, 30, 0x41, 0x001e, std::nullopt},
    {"keyB", "B", 0x00070005, 0x00000000062, 0x0062, 48, 0x42, 0x0030, std::nullopt},
    {"keyC", "C", 0x00070006, 0x00000000063, 0x0063, 46, 0x43, 0x002e, std::nullopt},
    {"keyD", "D", 0x00070007, 0x00000000064, 0x0064, 32, 0x44, 0x0020, std::nullopt},
    {"keyE", "E", 0x00070008, 0x00000000065, 0x0065, 18, 0x45, 0x0012, std::nullopt},
    {"keyF", "F", 0x00070009, 0x00000000066, 0x0066, 33, 0x46, 0x0021, std::nullopt},
    {"keyG", "G", 0x0007000a, 0x00000000067, 0x0067, 34, 0x47, 0x0022, std::nullopt},
    {"keyH", "H", 0x0007000b, 0x00000000068, 0x0068, 35, 0x48, 0x0023, std::nullopt},
    {"keyI", "I", 0x0007000c, 0x00000000069, 0x0069, 23, 0x49, 0x0017, std::nullopt},
    {"keyJ", "J", 0x0007000d, 0x0000000006a, 0x006a, 36, 0x4a, 0x0024, std::nullopt},
    {"keyK", "K", 0x0007000e, 0x0000000006b, 0x006b, 37, 0x4b, 0x0025, std::nullopt},
    {"keyL", "L", 0x0007000f, 0x0000000006c, 0x006c, 38, 0x4c, 0x0026, std::nullopt},
    {"keyM", "M", 0x00070010, 0x0000000006d, 0x006d, 50, 0x4d, 0x0032, std::nullopt},
    {"keyN", "N", 0x00070011, 0x0000000006e, 0x006e, 49, 0x4e, 0x0031, std::nullopt},
    {"keyO", "O", 0x00070012, 0x0000000006f, 0x006f, 24, 0x4f, 0x0018, std::nullopt},
    {"keyP", "P", 0x00070013, 0x00000000070, 0x0070, 25, 0x50, 0x0019, std::nullopt},
    {"keyQ", "Q", 0x00070014, 0x00000000071, 0x0071, 16, 0x51, 0x0010, std::nullopt},
    {"keyR", "R", 0x00070015, 0x00000000072, 0x0072, 19, 0x52, 0x0013, std::nullopt},
    {"keyS", "S", 0x00070016, 0x00000000073, 0x0073, 31, 0x53, 0x001f, std::nullopt},
    {"keyT", "T", 0x00070017, 0x00000000074, 0x0074, 20, 0x54, 0x0014, std::nullopt},
    {"keyU", "U", 0x00070018, 0x00000000075, 0x0075, 22, 0x55, 0x0016, std::nullopt},
    {"keyV", "V", 0x00070019, 0x00000000076, 0x0076, 47, 0x56, 0x002f, std::nullopt},
    {"keyW", "W", 0x0007001a, 0x00000000077, 0x0077, 17, 0x57, 0x0011, std::nullopt},
    {"keyX", "X", 0x0007001b, 0x00000000078, 0x0078, 45, 0x58, 0x002d, std::nullopt},
    {"keyY", "Y", 0x0007001c, 0x00000000079, 0x0079, 21, 0x59, 0x0015, std::nullopt},
    {"keyZ", "Z", 0x0007001d, 0x0000000007a, 0x007a, 44, 0x5a, 0x002c, std::nullopt},
    {"digit1", "1", 0x0007001e, 0x00000000031, 0x0031, 2, 0x31, 0x0002, std::nullopt},
    {"digit2", "2", 0x0007001f, 0x00000000032, 0x0032, 3, 0x32, 0x0003, std::nullopt},
    {"digit3", "3", 0x00070020, 0x00000000033, 0x0033, 4, 0x33, 0x0004, std::nullopt},
    {"digit4", "4", 0x00070021, 0x00000000034, 0x0034, 5, 0x34, 0x0005, std::nullopt},
    {"digit5", "5", 0x00070022, 0x00000000035, 0x0035, 6, 0x35, 0x0006, std::nullopt},
    {"digit6", "6", 0x00070023, 0x00000000036, 0x0036, 7, 0x36, 0x0007, std::nullopt},
    {"digit7", "7", 0x00070024, 0x00000000037, 0x0037, 8, 0x37, 0x0008, std::nullopt},
    {"digit8", "8", 0x00070025, 0x00000000038, 0x0038, 9, 0x38, 0x0009, std::nullopt},
    {"digit9", "9", 0x00070026, 0x00000000039, 0x0039, 10, 0x39, 0x000a, std::nullopt},
    {"digit0", "0", 0x00070027, 0x00000000030, 0x0030, 11, 0x30, 0x000b, std::nullopt},
    {"enter", "Enter", 0x00070028, 0x0010000000d, 0xff0d, 28, 0x0d, 0x001c, std::nullopt},
    {"escape", "Escape", 0x00070029, 0x0010000001b, 0xff1b, 1, 0x1b, 0x0001, std::nullopt},
    {"backspace", "Backspace", 0x0007002a, 0x00100000008, 0xff08, 14, 0x08, 0x000e, std::nullopt},
    {"tab", "Tab", 0x0007002b, 0x00100000009, 0xff09, 15, 0x09, 0x000f, std::nullopt},
    {"space", "Space", 0x0007002c, 0x00000000020, 0x0020, 57, 0x20, 0x0039, std::nullopt},
    {"minus", "Minus", 0x0007002d, 0x0000000002d, 0x002d, 12, 0xbd, 0x000c, std::nullopt},
    {"equal", "Equal", 0x0007002e, 0x0000000003d, 0x003d, 13, 0xbb, 0x000d, std::nullopt},
    {"bracketLeft", "Bracket Left", 0x0007002f, 0x0000000005b, 0x005b, 26, 0xdb, 0x001a, std::nullopt},
    {"bracketRight", "Bracket Right", 0x00070030, 0x0000000005d, 0x005d, 27, 0xdd, 0x001b, std::nullopt},
    {"backslash", "Backslash", 0x00070031, 0x0000000005c, 0x005c, 43, 0xdc, 0x002b, std::nullopt},
    {"semicolon", "Semicolon", 0x00070033, 0x0000000003b, 0x003b, 39, 0xba, 0x0027, std::nullopt},
    {"quote", "Quote", 0x00070034, 0x00000000027, 0x0027, 40, 0xde, 0x0028, std::nullopt},
    {"backquote", "Backquote", 0x00070035, 0x00000000060, 0x0060, 41, 0xc0, 0x0029, std::nullopt},
    {"comma", "Comma", 0x00070036, 0x0000000002c, 0x002c, 51, 0xbc, 0x0033, std::nullopt},
    {"period", "Period", 0x00070037, 0x0000000002e, 0x002e, 52, 0xbe, 0x0034, std::nullopt},
    {"slash", "Slash", 0x00070038, 0x0000000002f, 0x002f, 53, 0xbf, 0x0035, std::nullopt},
    {"intlBackslash", "Intl Backslash", 0x00070064, 0x00200000020, 0x003c, 86, 0xe2, 0x0056, std::nullopt},
    {"f1", "F1", 0x0007003a, 0x00100000801, 0xffbe, 59, 0x70, 0x003b, std::nullopt},
    {"f2", "F2", 0x0007003b, 0x00100000802, 0xffbf, 60, 0x71, 0x003c, std::nullopt},
    {"f3", "F3", 0x0007003c, 0x00100000803, 0xffc0, 61, 0x72, 0x003d, std::nullopt},
    {"f4", "F4", 0x0007003d, 0x00100000804, 0xffc1, 62, 0x73, 0x003e, std::nullopt},
    {"f5", "F5", 0x0007003e, 0x00100000805, 0xffc2, 63, 0x74, 0x003f, std::nullopt},
    {"f6", "F6", 0x0007003f, 0x00100000806, 0xffc3, 64, 0x75, 0x0040, std::nullopt},
    {"f7", "F7", 0x00070040, 0x00100000807, 0xffc4, 65, 0x76, 0x0041, std::nullopt},
    {"f8", "F8", 0x00070041, 0x00100000808, 0xffc5, 66, 0x77, 0x0042, std::nullopt},
    {"f9", "F9", 0x00070042, 0x00100000809, 0xffc6, 67, 0x78, 0x0043, std::nullopt},
    {"f10", "F10", 0x00070043, 0x0010000080a, 0xffc7, 68, 0x79, 0x0044, std::nullopt},
    {"f11", "F11", 0x00070044, 0x0010000080b, 0xffc8, 87, 0x7a, 0x0057, std::nullopt},
    {"f12", "F12", 0x00070045, 0x0010000080c, 0xffc9, 88, 0x7b, 0x0058, std::nullopt},
    {"f13", "F13", 0x00070068, 0x0010000080d, 0xffca, 183, 0x7c, 0x0064, std::nullopt},
    {"f14", "F14", 0x00070069, 0x0010000080e, 0xffcb, 184, 0x7d, 0x0065, std::nullopt},
    {"f15", "F15", 0x0007006a, 0x0010000080f, 0xffcc, 185, 0x7e, 0x0066, std::nullopt},
    {"f16", "F16", 0x0007006b, 0x00100000810, 0xffcd, 186, 0x7f, 0x0067, std::nullopt},
    {"f17", "F17", 0x0007006c, 0x00100000811, 0xffce, 187, 0x80, 0x0068, std::nullopt},
    {"f18", "F18", 0x0007006d, 0x00100000812, 0xffcf, 188, 0x81, 0x0069, std::nullopt},
    {"f19", "F19", 0x0007006e, 0x00100000813, 0xffd0, 189, 0x82, 0x006a, std::nullopt},
    {"f20", "F20", 0x0007006f, 0x00100000814, 0xffd1, 190, 0x83, 0x006b, std::nullopt},
    {"f21", "F21", 0x00070070, 0x00100000815, 0xffd2, 191, 0x84, 0x006c, std::nullopt},
    {"f22", "F22", 0x00070071, 0x00100000816, 0xffd3, 192, 0x85, 0x006d, std::nullopt},
    {"f23", "F23", 0x00070072, 0x00100000817, 0xffd4, 193, 0x86, 0x006e, std::nullopt},
    {"f24", "F24", 0x00070073, 0x00100000818, 0xffd5, 194, 0x87, 0x0076, std::nullopt},
    {"printScreen", "Print Screen", 0x00070046, 0x00100000608, 0xff61, 99, 0x2c, 0xe037, std::nullopt},
    {"scrollLock", "Scroll Lock", 0x00070047, 0x0010000010c, 0xff14, 70, 0x91, 0x0046, std::nullopt},
    {"pause", "Pause", 0x00070048, 0x00100000509, 0xff13, 119, 0x13, 0x0045, std::nullopt},
    {"insert", "Insert", 0x00070049, 0x00100000407, 0xff63, 110, 0x2d, 0xe052, std::nullopt},
    {"home", "Home", 0x0007004a, 0x00100000306, 0xff50, 102, 0x24, 0xe047, std::nullopt},
    {"pageUp", "Page Up", 0x0007004b, 0x00100000308, 0xff55, 104, 0x21, 0xe049, std::nullopt},
    {"delete", "Delete", 0x0007004c, 0x0010000007f, 0xffff, 111, 0x2e, 0xe053, std::nullopt},
    {"end", "End", 0x0007004d, 0x00100000305, 0xff57, 107, 0x23, 0xe04f, std::nullopt},
    {"pageDown", "Page Down", 0x0007004e, 0x00100000307, 0xff56, 109, 0x22, 0xe051, std::nullopt},
    {"arrowRight", "Arrow Right", 0x0007004f, 0x00100000303, 0xff53, 106, 0x27, 0xe04d, std::nullopt},
    {"arrowLeft", "Arrow Left", 0x00070050, 0x00100000302, 0xff51, 105, 0x25, 0xe04b, std::nullopt},
    {"arrowDown", "Arrow Down", 0x00070051, 0x00100000301, 0xff54, 108, 0x28, 0xe050, std::nullopt},
    {"arrowUp", "Arrow Up", 0x00070052, 0x00100000304, 0xff52, 103, 0x26, 0xe048, std::nullopt},
    {"contextMenu", "Context Menu", 0x00070065, 0x00100000505, 0xff67, 127, 0x5d, 0xe05d, std::nullopt},
    {"numLock", "Num Lock", 0x00070053, 0x0010000010a, 0xff7f, 69, 0x90, 0xe045, std::nullopt},
    {"numpadDivide", "Numpad Divide", 0x00070054, 0x0020000022f, 0xffaf, 98, 0x6f, 0xe035, std::nullopt},
    {"numpadMultiply", "Numpad Multiply", 0x00070055, 0x0020000022a, 0xffaa, 55, 0x6a, 0x0037, std::nullopt},
    {"numpadSubtract", "Numpad Subtract", 0x00070056, 0x0020000022d, 0xffad, 74, 0x6d, 0x004a, std::nullopt},
    {"numpadAdd", "Numpad Add", 0x00070057, 0x0020000022b, 0xffab, 78, 0x6b, 0x004e, std::nullopt},
    {"numpadEnter", "Numpad Enter", 0x00070058, 0x0020000020d, 0xff8d, 96, 0x0d, 0xe01c, std::nullopt},
    {"numpad1", "Numpad 1", 0x00070059, 0x00200000231, 0xffb1, 79, 0x61, 0x004f, std::nullopt},
    {"numpad2", "Numpad 2", 0x0007005a, 0x00200000232, 0xffb2, 80, 0x62, 0x0050, std::nullopt},
    {"numpad3", "Numpad 3", 0x0007005b, 0x00200000233, 0xffb3, 81, 0x63, 0x0051, std::nullopt},
    {"numpad4", "Numpad 4", 0x0007005c, 0x00200000234, 0xffb4, 75, 0x64, 0x004b, std::nullopt},
    {"numpad5", "Numpad 5", 0x0007005d, 0x00200000235, 0xffb5, 76, 0x65, 0x004c, std::nullopt},
    {"numpad6", "Numpad 6", 0x0007005e, 0x00200000236, 0xffb6, 77, 0x66, 0x004d, std::nullopt},
    {"numpad7", "Numpad 7", 0x0007005f, 0x00200000237, 0xffb7, 71, 0x67, 0x0047, std::nullopt},
    {"numpad8", "Numpad 8", 0x00070060, 0x00200000238, 0xffb8, 72, 0x68, 0x0048, std::nullopt},
    {"numpad9", "Numpad 9", 0x00070061, 0x00200000239, 0xffb9, 73, 0x69, 0x0049, std::nullopt},
    {"numpad0", "Numpad 0", 0x00070062, 0x00200000230, 0xffb0, 82, 0x60, 0x0052, std::nullopt},
    {"numpadDecimal", "Numpad Decimal", 0x00070063, 0x0020000022e, 0xffae, 83, 0x6e, 0x0053, std::nullopt},
    {"numpadEqual", "Numpad Equal", 0x00070067, 0x0020000023d, 0xffbd, 117, 0x00, 0x0059, std::nullopt},
    {"numpadComma", "Numpad Comma", 0x00070085, 0x0020000022c, 0xffac, 121, 0x6c, 0x007e, std::nullopt},
    {"capsLock", "Caps Lock", 0x00070039, 0x00100000104, 0xffe5, 58, 0x14, 0x003a, HotkeyModifier::capsLock},
    {"controlLeft", "Control Left", 0x000700e0, 0x00200000100, 0xffe3, 29, 0xa2, 0x001d, HotkeyModifier::control},
    {"shiftLeft", "Shift Left", 0x000700e1, 0x00200000102, 0xffe1, 42, 0xa0, 0x002a, HotkeyModifier::shift},
    {"altLeft", "Alt Left", 0x000700e2, 0x00200000104, 0xffe9, 56, 0xa4, 0x0038, HotkeyModifier::alt},
    {"metaLeft", "Meta Left", 0x000700e3, 0x00200000106, 0xffeb, 125, 0x5b, 0xe05b, HotkeyModifier::meta},
    {"controlRight", "Control Right", 0x000700e4, 0x00200000101, 0xffe4, 97, 0xa3, 0xe01d, HotkeyModifier::control},
    {"shiftRight", "Shift Right", 0x000700e5, 0x00200000103, 0xffe2, 54, 0xa1, 0x0036, HotkeyModifier::shift},
    {"altRight", "Alt Right", 0x000700e6, 0x00200000105, 0xffea, 100, 0xa5, 0xe038, HotkeyModifier::alt},
    {"metaRight", "Meta Right", 0x000700e7, 0x00200000107, 0xffec, 126, 0x5c, 0xe05c, HotkeyModifier::meta},
});

} // namespace

// These names are what a chord's JSON holds, and hotkeyModifierFromName reads them back by exact
// comparison. Changing one makes chords already stored with it fail to load.
QString hotkeyModifierName(HotkeyModifier modifier) {
    switch (modifier) {
    case HotkeyModifier::alt:
        return QStringLiteral("alt");
    case HotkeyModifier::capsLock:
        return QStringLiteral("capsLock");
    case HotkeyModifier::control:
        return QStringLiteral("control");
    case HotkeyModifier::fn:
        return QStringLiteral("fn");
    case HotkeyModifier::meta:
        return QStringLiteral("meta");
    case HotkeyModifier::shift:
        return QStringLiteral("shift");
    }
    // The switch has no default, so compilers can warn when a new enumerator lacks a case. This
    // line is reached only by a value without one. The null string it gives would compare equal to
    // an empty name, while HotkeyChord::fromJson counts on an empty name being refused, so each
    // modifier needs its own non-empty name above.
    return QString();
}

// Inverts hotkeyModifierName by trying each listed modifier, so the spellings exist in one place
// only. The match is exact and case-sensitive: "control" is found, while "Control" and the display
// form "Ctrl" are not.
std::optional<HotkeyModifier> hotkeyModifierFromName(QStringView name) {
    for (HotkeyModifier modifier : kAllHotkeyModifiers) {
        if (hotkeyModifierName(modifier) == name)
            return modifier;
    }
    return std::nullopt;
}

// Text for people, used by HotkeyChord::displayName. It differs from the stored names ("Ctrl"
// against "control") and cannot be read back through hotkeyModifierFromName.
QString hotkeyModifierDisplayName(HotkeyModifier modifier) {
    switch (modifier) {
    case HotkeyModifier::alt:
        return QStringLiteral("Alt");
    case HotkeyModifier::capsLock:
        return QStringLiteral("Caps Lock");
    case HotkeyModifier::control:
        return QStringLiteral("Ctrl");
    case HotkeyModifier::fn:
        return QStringLiteral("Fn");
    case HotkeyModifier::meta:
        return QStringLiteral("Meta");
    case HotkeyModifier::shift:
        return QStringLiteral("Shift");
    }
    return QString();
}

// Gives one bit per modifier, so the masks of a chord can be combined with OR: control and shift
// give 4 | 1 = 5.
quint32 x11ModifierMask(HotkeyModifier modifier) {
    // ShiftMask, LockMask, ControlMask, Mod1Mask, Mod4Mask from X.h; spelled out
    // so the headless core needs no X11 headers.
    switch (modifier) {
    case HotkeyModifier::shift:
        return 1u << 0;
    case HotkeyModifier::capsLock:
        return 1u << 1;
    case HotkeyModifier::control:
        return 1u << 2;
    // Alt on Mod1 and Meta on Mod4 are the usual X assignments. The server's modifier map can be
    // configured differently, and this function does not query it.
    case HotkeyModifier::alt:
        return 1u << 3;
    case HotkeyModifier::meta:
        return 1u << 6;
    // X11 has no modifier bit for Fn. With 0 it vanishes from a combined mask, so a caller that
    // must tell Fn+K from plain K has to check for the modifier itself.
    case HotkeyModifier::fn:
        return 0;
    }
    return 0;
}

// Flags in the form RegisterHotKey takes, to be combined with OR: control and shift give 0x0002 |
// 0x0004 = 0x0006. The bit positions differ from the X11 masks, so the two results cannot be
// interchanged.
quint32 windowsModifierFlag(HotkeyModifier modifier) {
    // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN from WinUser.h.
    switch (modifier) {
    case HotkeyModifier::alt:
        return 0x0001;
    case HotkeyModifier::control:
        return 0x0002;
    case HotkeyModifier::shift:
        return 0x0004;
    case HotkeyModifier::meta:
        return 0x0008;
    // Windows hotkey flags have no bit for either of these. The result 0 looks the same as no
    // modifier, so a caller has to notice them before combining flags.
    case HotkeyModifier::capsLock:
    case HotkeyModifier::fn:
        return 0;
    }
    return 0;
}

// A view of the table itself, not a copy. It stays valid for the whole run, and its elements are
// the same rows the lookups point to.
std::span<const KeyInfo> allKeys() {
    return kKeys;
}

namespace {

// Shared linear search behind the lookups below. The first match wins, which matters for a column
// with repeated values: Enter and Numpad Enter both have Windows virtual key 0x0d, and Enter
// stands first.
template <typename Predicate> const KeyInfo* findKey(Predicate matches) {
    // The loop variable must stay a reference, since its address is returned; with a copy the
    // pointer would dangle once the loop ends.
    for (const KeyInfo& key : kKeys) {
        if (matches(key))
            return &key;
    }
    return nullptr;
}

} // namespace

// Expects the full value with the usage page in the upper half: 0x00070004 finds A, while the bare
// usage 0x04 finds nothing.
const KeyInfo* keyForUsage(quint32 usage) {
    return findKey([usage](const KeyInfo& key) { return key.usage == usage; });
}

// The id has to stay 64 bits wide. Cut to 32 bits, the 0x200000020 of Intl Backslash would become
// 0x20, which is Space. Letters are listed by their lowercase code and are not folded here, so
// 0x61 finds A but 0x41 finds nothing.
const KeyInfo* keyForLogicalId(quint64 logicalId) {
    return findKey([logicalId](const KeyInfo& key) { return key.logicalId == logicalId; });
}

// Matches the name column exactly, so "keyK" is found but "K" or "KeyK" is not. Chords stored with
// a keyCode are resolved through this, so renaming a row stops those that use the old name from
// loading.
const KeyInfo* keyForName(QStringView name) {
    return findKey([name](const KeyInfo& key) { return name == QLatin1StringView(key.name); });
}

// Takes the kernel's key code without the offset X11 adds; keyForX11Keycode removes that offset
// and then comes here.
const KeyInfo* keyForEvdevCode(quint32 evdevCode) {
    if (evdevCode == 0)
        return nullptr;
    return findKey([evdevCode](const KeyInfo& key) { return key.evdevCode == evdevCode; });
}

// On X servers that use evdev codes, a keycode is the evdev code plus 8. Keycode 38 becomes 30,
// which is the A row. The result names the key's position, whatever layout is active.
const KeyInfo* keyForX11Keycode(quint32 keycode) {
    // Without this check the unsigned subtraction would wrap around to a huge number. Keycode 8
    // itself passes, becomes 0 and is turned away by keyForEvdevCode.
    if (keycode < 8)
        return nullptr;
    return keyForEvdevCode(keycode - 8);
}

// Looks a key up by the symbol it produces, so unlike a keycode the result depends on the layout
// and on Shift. Only letters are folded: '!' (0x21) has no row and gives nullptr, although Shift+1
// types it on many layouts.
const KeyInfo* keyForX11Keysym(quint32 keysym) {
    // The table lists letters by their lowercase keysym, but Shift or Caps Lock yields the
    // uppercase one. Adding 32 turns 'A' (0x41) into 0x61, which is the A row.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    if (keysym == 0)
        return nullptr;
    return findKey([keysym](const KeyInfo& key) { return key.x11Keysym == keysym; });
}

// Rows for Shift, Control and Alt hold the left and right virtual keys, such as 0xa0 and 0xa1. The
// generic codes 0x10, 0x11 and 0x12 have no row and give nullptr. For 0x0d the result is Enter
// even if Numpad Enter was pressed; keyForWindowsScanCode can tell those two apart.
const KeyInfo* keyForWindowsVirtualKey(quint32 virtualKey) {
    // This check is needed: Numpad Equal has 0x00 in this column, so a search for 0 would return
    // that row.
    if (virtualKey == 0)
        return nullptr;
    return findKey([virtualKey](const KeyInfo& key) { return key.windowsVirtualKey == virtualKey; });
}

// Finds a key by position from the scan code and the separate extended flag. The flag tells apart
// keys that share a low byte: 0x1c is Enter without it and Numpad Enter with it, and 0x45 is Pause
// without it and Num Lock with it.
const KeyInfo* keyForWindowsScanCode(quint32 scanCode, bool extended) {
    // Builds the table's form, where an extended key has 0xe0 in the high byte: 0x1c with the flag
    // becomes 0xe01c. The high byte of the input is dropped, so passing 0xe01c without the flag
    // finds plain Enter.
    const quint32 wanted = (scanCode & 0xFF) | (extended ? 0xE000u : 0u);
    // Tests the low byte rather than the combined value, which would be 0xe000 and not zero for an
    // extended key without a scan code.
    if ((scanCode & 0xFF) == 0)
        return nullptr;
    return findKey([wanted](const KeyInfo& key) { return key.windowsScanCode == wanted; });
}
