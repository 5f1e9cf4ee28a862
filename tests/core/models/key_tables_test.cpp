/*
 * Checks the table that ties a keyboard key to its name, HID usage, logical id, evdev code, X11
 * keysym and Windows codes. Sampled rows are compared with expected codes, whole families are
 * checked by formula, and a walk over allKeys() checks that the lookups lead from a row's codes
 * back to that row. The last test does the same for modifiers and the keys that belong to them.
 */
#include "core/models/key_tables.h"

#include <QSet>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

// The evdev codes and keysyms are checked against the system's own headers;
// the Windows codes against the documented VK_*/scan-code values.
TEST(KeyTablesTest, RowsMatchTheNativeCodes) {
    struct Case {
        const char* name;
        // Lower half only; the comparison adds kHidKeyboardPage, so 0x0e stands for 0x0007000e.
        quint32 usage;
        quint64 logicalId;
        quint32 evdev;
        quint32 keysym;
        quint32 virtualKey;
        // Keys sent with the E0 prefix carry 0xe0 in the high byte, so Numpad Enter is 0xe01c and
        // Enter 0x1c.
        quint32 scanCode;
    };
    // The prefix is what separates printScreen, 0xe037, from numpadMultiply, 0x37. Virtual keys
    // are weaker: enter and numpadEnter both have 0x0d, and numpadEqual has 0x00, meaning none.
    // The logical id of a letter is its lower-case character, while the virtual key is the
    // upper-case one.
    const Case cases[] = {
        {"keyA", 0x04, 'a', KEY_A, XK_a, 'A', 0x1e},
        {"keyK", 0x0e, 'k', KEY_K, XK_k, 'K', 0x25},
        {"keyZ", 0x1d, 'z', KEY_Z, XK_z, 'Z', 0x2c},
        {"digit1", 0x1e, '1', KEY_1, XK_1, '1', 0x02},
        {"digit0", 0x27, '0', KEY_0, XK_0, '0', 0x0b},
        {"enter", 0x28, 0x0010000000d, KEY_ENTER, XK_Return, 0x0d, 0x1c},
        {"escape", 0x29, 0x0010000001b, KEY_ESC, XK_Escape, 0x1b, 0x01},
        {"backspace", 0x2a, 0x00100000008, KEY_BACKSPACE, XK_BackSpace, 0x08, 0x0e},
        {"tab", 0x2b, 0x00100000009, KEY_TAB, XK_Tab, 0x09, 0x0f},
        {"space", 0x2c, ' ', KEY_SPACE, XK_space, 0x20, 0x39},
        {"minus", 0x2d, '-', KEY_MINUS, XK_minus, 0xbd, 0x0c},
        {"equal", 0x2e, '=', KEY_EQUAL, XK_equal, 0xbb, 0x0d},
        {"bracketLeft", 0x2f, '[', KEY_LEFTBRACE, XK_bracketleft, 0xdb, 0x1a},
        {"bracketRight", 0x30, ']', KEY_RIGHTBRACE, XK_bracketright, 0xdd, 0x1b},
        {"backslash", 0x31, '\\', KEY_BACKSLASH, XK_backslash, 0xdc, 0x2b},
        {"semicolon", 0x33, ';', KEY_SEMICOLON, XK_semicolon, 0xba, 0x27},
        {"quote", 0x34, '\'', KEY_APOSTROPHE, XK_apostrophe, 0xde, 0x28},
        {"backquote", 0x35, '`', KEY_GRAVE, XK_grave, 0xc0, 0x29},
        {"comma", 0x36, ',', KEY_COMMA, XK_comma, 0xbc, 0x33},
        {"period", 0x37, '.', KEY_DOT, XK_period, 0xbe, 0x34},
        {"slash", 0x38, '/', KEY_SLASH, XK_slash, 0xbf, 0x35},
        {"intlBackslash", 0x64, 0x00200000020, KEY_102ND, XK_less, 0xe2, 0x56},
        {"f1", 0x3a, 0x00100000801, KEY_F1, XK_F1, 0x70, 0x3b},
        {"f10", 0x43, 0x0010000080a, KEY_F10, XK_F10, 0x79, 0x44},
        {"f11", 0x44, 0x0010000080b, KEY_F11, XK_F11, 0x7a, 0x57},
        {"f12", 0x45, 0x0010000080c, KEY_F12, XK_F12, 0x7b, 0x58},
        {"f13", 0x68, 0x0010000080d, KEY_F13, XK_F13, 0x7c, 0x64},
        {"f23", 0x72, 0x00100000817, KEY_F23, XK_F23, 0x86, 0x6e},
        {"f24", 0x73, 0x00100000818, KEY_F24, XK_F24, 0x87, 0x76},
        {"printScreen", 0x46, 0x00100000608, KEY_SYSRQ, XK_Print, 0x2c, 0xe037},
        {"scrollLock", 0x47, 0x0010000010c, KEY_SCROLLLOCK, XK_Scroll_Lock, 0x91, 0x46},
        {"pause", 0x48, 0x00100000509, KEY_PAUSE, XK_Pause, 0x13, 0x45},
        {"insert", 0x49, 0x00100000407, KEY_INSERT, XK_Insert, 0x2d, 0xe052},
        {"home", 0x4a, 0x00100000306, KEY_HOME, XK_Home, 0x24, 0xe047},
        {"pageUp", 0x4b, 0x00100000308, KEY_PAGEUP, XK_Prior, 0x21, 0xe049},
        {"delete", 0x4c, 0x0010000007f, KEY_DELETE, XK_Delete, 0x2e, 0xe053},
        {"end", 0x4d, 0x00100000305, KEY_END, XK_End, 0x23, 0xe04f},
        {"pageDown", 0x4e, 0x00100000307, KEY_PAGEDOWN, XK_Next, 0x22, 0xe051},
        {"arrowRight", 0x4f, 0x00100000303, KEY_RIGHT, XK_Right, 0x27, 0xe04d},
        {"arrowLeft", 0x50, 0x00100000302, KEY_LEFT, XK_Left, 0x25, 0xe04b},
        {"arrowDown", 0x51, 0x00100000301, KEY_DOWN, XK_Down, 0x28, 0xe050},
        {"arrowUp", 0x52, 0x00100000304, KEY_UP, XK_Up, 0x26, 0xe048},
        {"contextMenu", 0x65, 0x00100000505, KEY_COMPOSE, XK_Menu, 0x5d, 0xe05d},
        {"numLock", 0x53, 0x0010000010a, KEY_NUMLOCK, XK_Num_Lock, 0x90, 0xe045},
        {"numpadDivide", 0x54, 0x0020000022f, KEY_KPSLASH, XK_KP_Divide, 0x6f, 0xe035},
        {"numpadMultiply", 0x55, 0x0020000022a, KEY_KPASTERISK, XK_KP_Multiply, 0x6a, 0x37},
        {"numpadSubtract", 0x56, 0x0020000022d, KEY_KPMINUS, XK_KP_Subtract, 0x6d, 0x4a},
        {"numpadAdd", 0x57, 0x0020000022b, KEY_KPPLUS, XK_KP_Add, 0x6b, 0x4e},
        {"numpadEnter", 0x58, 0x0020000020d, KEY_KPENTER, XK_KP_Enter, 0x0d, 0xe01c},
        {"numpad1", 0x59, 0x00200000231, KEY_KP1, XK_KP_1, 0x61, 0x4f},
        {"numpad5", 0x5d, 0x00200000235, KEY_KP5, XK_KP_5, 0x65, 0x4c},
        {"numpad9", 0x61, 0x00200000239, KEY_KP9, XK_KP_9, 0x69, 0x49},
        {"numpad0", 0x62, 0x00200000230, KEY_KP0, XK_KP_0, 0x60, 0x52},
        {"numpadDecimal", 0x63, 0x0020000022e, KEY_KPDOT, XK_KP_Decimal, 0x6e, 0x53},
        {"numpadEqual", 0x67, 0x0020000023d, KEY_KPEQUAL, XK_KP_Equal, 0x00, 0x59},
        {"numpadComma", 0x85, 0x0020000022c, KEY_KPCOMMA, XK_KP_Separator, 0x6c, 0x7e},
        {"capsLock", 0x39, 0x00100000104, KEY_CAPSLOCK, XK_Caps_Lock, 0x14, 0x3a},
        {"controlLeft", 0xe0, 0x00200000100, KEY_LEFTCTRL, XK_Control_L, 0xa2, 0x1d},
        {"shiftLeft", 0xe1, 0x00200000102, KEY_LEFTSHIFT, XK_Shift_L, 0xa0, 0x2a},
        {"altLeft", 0xe2, 0x00200000104, KEY_LEFTALT, XK_Alt_L, 0xa4, 0x38},
        {"metaLeft", 0xe3, 0x00200000106, KEY_LEFTMETA, XK_Super_L, 0x5b, 0xe05b},
        {"controlRight", 0xe4, 0x00200000101, KEY_RIGHTCTRL, XK_Control_R, 0xa3, 0xe01d},
        {"shiftRight", 0xe5, 0x00200000103, KEY_RIGHTSHIFT, XK_Shift_R, 0xa1, 0x36},
        {"altRight", 0xe6, 0x00200000105, KEY_RIGHTALT, XK_Alt_R, 0xa5, 0xe038},
        {"metaRight", 0xe7, 0x00200000107, KEY_RIGHTMETA, XK_Super_R, 0x5c, 0xe05c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyInfo* key = keyForName(QString::fromLatin1(c.name));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->usage, kHidKeyboardPage | c.usage);
        EXPECT_EQ(key->logicalId, c.logicalId);
        EXPECT_EQ(key->evdevCode, c.evdev);
        // X11 keycodes under evdev are the kernel code plus 8: KEY_A is 30, so keyA has keycode
        // 38.
        EXPECT_EQ(key->x11Keycode(), c.evdev + 8);
        EXPECT_EQ(key->x11Keysym, c.keysym);
        EXPECT_EQ(key->windowsVirtualKey, c.virtualKey);
        EXPECT_EQ(key->windowsScanCode, c.scanCode);
    }
}

TEST(KeyTablesTest, CoversEveryRecordableFamily) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const KeyInfo* key = keyForName(QStringLiteral("key") + QChar(letter));
        ASSERT_NE(key, nullptr) << letter;
        // Usages run in alphabetical order from 0x04: 'K' is 10 letters after 'A', and 0x04 + 10
        // gives 0x0e.
        EXPECT_EQ(key->usage, kHidKeyboardPage | quint32(0x04 + letter - 'A'));
        EXPECT_EQ(key->logicalId, quint64(letter - 'A' + 'a'));
        EXPECT_EQ(key->windowsVirtualKey, letter);
        EXPECT_EQ(QString::fromLatin1(key->displayName), QString(QChar(letter)));
    }
    for (int digit = 0; digit <= 9; ++digit) {
        // Only presence is checked, as the digits do not follow one formula: digit1 has usage
        // 0x1e, but digit0 comes last with 0x27.
        ASSERT_NE(keyForName(QStringLiteral("digit%1").arg(digit)), nullptr) << digit;
        ASSERT_NE(keyForName(QStringLiteral("numpad%1").arg(digit)), nullptr) << digit;
    }
    for (int f = 1; f <= 24; ++f) {
        const KeyInfo* key = keyForName(QStringLiteral("f%1").arg(f));
        ASSERT_NE(key, nullptr) << f;
        // These three codes run without a gap up to f24: f13 has logical id 0x0010000080d and
        // virtual key 0x70 + 12 = 0x7c. Usages do not, since f12 is 0x45 and f13 is 0x68.
        EXPECT_EQ(key->logicalId, 0x00100000800u + f);
        EXPECT_EQ(key->windowsVirtualKey, 0x70 + f - 1);
        EXPECT_EQ(key->x11Keysym, quint32(XK_F1 + f - 1));
    }
}

TEST(KeyTablesTest, EveryCodeIdentifiesOneKeyAndLooksUpBackToIt) {
    QSet<QString> names;
    // Virtual keys have no set here because they may repeat, as Enter and Numpad Enter do.
    QSet<quint32> usages, evdevCodes, scanCodes, keysyms;
    QSet<quint64> logicalIds;
    for (const KeyInfo& key : allKeys()) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(key.usage & 0xFFFF0000u, kHidKeyboardPage);
        // Values are looked for before they are inserted below; the other way round, every row
        // would find itself and fail.
        EXPECT_FALSE(names.contains(QString::fromLatin1(key.name)));
        EXPECT_FALSE(usages.contains(key.usage));
        EXPECT_FALSE(logicalIds.contains(key.logicalId));
        EXPECT_FALSE(evdevCodes.contains(key.evdevCode));
        EXPECT_FALSE(scanCodes.contains(key.windowsScanCode));
        EXPECT_FALSE(keysyms.contains(key.x11Keysym));
        names.insert(QString::fromLatin1(key.name));
        usages.insert(key.usage);
        logicalIds.insert(key.logicalId);
        evdevCodes.insert(key.evdevCode);
        scanCodes.insert(key.windowsScanCode);
        keysyms.insert(key.x11Keysym);

        // Addresses are compared, not contents, so the lookups must return pointers into the same
        // storage that allKeys() walks. A lookup returning an equal copy would fail.
        EXPECT_EQ(keyForUsage(key.usage), &key);
        EXPECT_EQ(keyForLogicalId(key.logicalId), &key);
        EXPECT_EQ(keyForName(QString::fromLatin1(key.name)), &key);
        EXPECT_EQ(keyForEvdevCode(key.evdevCode), &key);
        EXPECT_EQ(keyForX11Keycode(key.x11Keycode()), &key);
        EXPECT_EQ(keyForX11Keysym(key.x11Keysym), &key);
        // The stored scan code is split into its low byte and the extended flag: 0xe01c becomes
        // 0x1c and true, which must lead to numpadEnter and not to enter.
        EXPECT_EQ(keyForWindowsScanCode(key.windowsScanCodeLow(), key.windowsExtended()), &key);
    }
}

TEST(KeyTablesTest, AmbiguousAndUnknownNativeCodes) {
    // Enter and Numpad Enter share VK_RETURN; only the scan code's extended flag tells them apart.
    EXPECT_STREQ(keyForWindowsVirtualKey(0x0d)->name, "enter");
    EXPECT_STREQ(keyForWindowsScanCode(0x1c, false)->name, "enter");
    EXPECT_STREQ(keyForWindowsScanCode(0x1c, true)->name, "numpadEnter");
    EXPECT_STREQ(keyForWindowsVirtualKey(0xbc)->name, "comma");
    EXPECT_STREQ(keyForX11Keysym(XK_K)->name, "keyK"); // upper case, as reported with Shift held
    EXPECT_EQ(keyForUsage(0x0007ffff), nullptr);
    EXPECT_EQ(keyForUsage(0x0e), nullptr); // usage without the keyboard page
    // Rows hold unshifted characters, and '!' is a shifted one without a row.
    EXPECT_EQ(keyForLogicalId('!'), nullptr);
    EXPECT_EQ(keyForName(u"hyper"), nullptr);
    // Keycodes carry the offset of 8, so 3 has no evdev code; subtracting without a check would
    // wrap around in unsigned arithmetic.
    EXPECT_EQ(keyForX11Keycode(3), nullptr);
    EXPECT_EQ(keyForEvdevCode(0), nullptr);
    // The numpadEqual row stores 0 for having no virtual key, so the lookup must refuse 0 or it
    // would find that row.
    EXPECT_EQ(keyForWindowsVirtualKey(0), nullptr);
    EXPECT_EQ(keyForWindowsScanCode(0, false), nullptr);
}

TEST(KeyTablesTest, ModifierKeysAndModifierCodes) {
    struct Case {
        HotkeyModifier modifier;
        const char* name;
        const char* display;
        quint32 x11Mask;
        quint32 windowsFlag;
        // Expected in table order, so moving altRight above altLeft in the table would break the
        // comparison below.
        QStringList keys;
    };
    // Masks and flags are single bits that can be combined: control with shift is 0x04 + 0x01 =
    // 0x05 for X11 and 0x2 + 0x4 = 0x6 for Windows. Zero means there is no such bit, as with fn,
    // which has no key in the table either.
    const Case cases[] = {
        {HotkeyModifier::alt, "alt", "Alt", 0x08, 0x1, {"altLeft", "altRight"}},
        {HotkeyModifier::capsLock, "capsLock", "Caps Lock", 0x02, 0, {"capsLock"}},
        {HotkeyModifier::control, "control", "Ctrl", 0x04, 0x2, {"controlLeft", "controlRight"}},
        {HotkeyModifier::fn, "fn", "Fn", 0, 0, {}},
        {HotkeyModifier::meta, "meta", "Meta", 0x40, 0x8, {"metaLeft", "metaRight"}},
        {HotkeyModifier::shift, "shift", "Shift", 0x01, 0x4, {"shiftLeft", "shiftRight"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hotkeyModifierName(c.modifier), c.name);
        EXPECT_EQ(hotkeyModifierFromName(QString::fromLatin1(c.name)), c.modifier);
        EXPECT_EQ(hotkeyModifierDisplayName(c.modifier), c.display);
        EXPECT_EQ(x11ModifierMask(c.modifier), c.x11Mask);
        EXPECT_EQ(windowsModifierFlag(c.modifier), c.windowsFlag);
        QStringList keys;
        for (const KeyInfo& key : allKeys()) {
            // Left and right keys map to one modifier, so a chord does not record which side was
            // held.
            if (key.modifier == c.modifier)
                keys.append(QString::fromLatin1(key.name));
        }
        EXPECT_EQ(keys, c.keys);
    }
    // Lookup is by the stored name and is case-sensitive; "Shift" is the display name.
    EXPECT_EQ(hotkeyModifierFromName(u"Shift"), std::nullopt);
    EXPECT_EQ(hotkeyModifierFromName(u"hyper"), std::nullopt);
}
