/*
 * Covers two parts of global hotkeys that can be tested without registering one: turning a chord
 * into the flags and virtual key of the Windows RegisterHotKey call, and the table that routes a
 * native key to its handlers. The table's return values tell its caller when a key must be grabbed
 * or released, so its test is one sequence in which each step builds on the last.
 */
#include "platform/global_hotkey.h"
#include "platform/hotkey_route_table.h"
#include "platform/windows/windows_hotkey_code.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The name must be one keyForName knows, since its result is dereferenced at once. std::nullopt as
// modifiers makes a bare key.
HotkeyChord physical(const char* keyName, std::optional<QList<HotkeyModifier>> modifiers) {
    return HotkeyChord::create(KeyboardKey::physical(keyForName(QString::fromLatin1(keyName))->usage), modifiers);
}

} // namespace

TEST(WindowsHotkeyCode, ChordsMapToRegisterHotKeyFlagsWithoutRepeatAndTheVirtualKey) {
    struct Case {
        const char* name;
        HotkeyChord chord;
        quint32 modifiers;
        quint32 virtualKey;
    };
    // The no-repeat flag is present even without modifiers, hence 0x4000 for the bare key.
    // Alt+Meta+F9 adds up as 0x1 | 0x8 | 0x4000 = 0x4009.
    const QList<Case> cases{
        // MOD_CONTROL 0x2 | MOD_SHIFT 0x4 | MOD_NOREPEAT 0x4000; VK_OEM_COMMA.
        {"default chord", HotkeyChord::defaultChord(), 0x4006, 0xBC},
        {"physical comma", physical("comma", QList{HotkeyModifier::shift, HotkeyModifier::control}), 0x4006, 0xBC},
        // MOD_ALT 0x1 | MOD_WIN 0x8; VK_F9.
        {"Alt+Meta+F9", physical("f9", QList{HotkeyModifier::alt, HotkeyModifier::meta}), 0x4009, 0x78},
        {"bare key", physical("keyK", std::nullopt), 0x4000, 0x4B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<WindowsHotkeyCode> code = windowsHotkeyCodeFor(c.chord);
        ASSERT_TRUE(code.isOk()) << code.error().toStdString();
        EXPECT_EQ(code.value().modifiers, c.modifiers);
        EXPECT_EQ(code.value().virtualKey, c.virtualKey);
    }
}

TEST(WindowsHotkeyCode, ChordsRegisterHotKeyCannotExpressAreRefused) {
    // Starts as a valid chord, then gets a key code that no known key has, so the key alone causes
    // the refusal.
    HotkeyChord unknown = physical("keyK", QList{HotkeyModifier::control});
    unknown.key = KeyboardKey::physical(0x000700ff);
    const QList<std::pair<HotkeyChord, QString>> cases{
        {physical("keyK", QList{HotkeyModifier::capsLock, HotkeyModifier::control}),
         "the modifier Caps Lock cannot be part of a global hotkey on Windows"},
        {physical("keyK", QList{HotkeyModifier::fn}), "the modifier Fn cannot be part of a global hotkey on Windows"},
        {unknown, "Invalid keyboard key"},
    };
    for (const auto& [chord, error] : cases) {
        const Result<WindowsHotkeyCode> code = windowsHotkeyCodeFor(chord);
        ASSERT_FALSE(code.isOk());
        EXPECT_EQ(code.error(), error);
    }
}

TEST(HotkeyRouteTable, AChordBoundTwiceIsGrabbedOnceAndReleasedWithItsLastUser) {
    HotkeyRouteTable table;
    QStringList pressed;
    // Each handler appends its own name, so pressed records which handlers ran and in what order.
    const auto handler = [&pressed](const char* name) { return [&pressed, name] { pressed.append(name); }; };

    // True means the key is new and has to be grabbed. The second binding on 7 gets false but is
    // still routed.
    EXPECT_TRUE(table.add(QStringLiteral("palette"), 7, handler("palette")));
    EXPECT_FALSE(table.add(QStringLiteral("transform"), 7, handler("transform")));
    EXPECT_TRUE(table.add(QStringLiteral("other"), 9, handler("other")));
    QList<HotkeyRouteTable::NativeKey> grabbed = table.grabbedKeys();
    // Sorted first, so the test does not depend on the order in which the table lists its keys.
    std::sort(grabbed.begin(), grabbed.end());
    EXPECT_EQ(grabbed, (QList<HotkeyRouteTable::NativeKey>{7, 9}));
    for (const auto& run : table.handlersFor(7))
        run();
    EXPECT_EQ(pressed, (QStringList{"palette", "transform"}));

    // Nothing is returned while "transform" still uses 7, nor for an unknown id. Only removing the
    // last user returns the key to release.
    EXPECT_EQ(table.remove(QStringLiteral("palette")), std::nullopt);
    EXPECT_TRUE(table.isGrabbed(7));
    EXPECT_EQ(table.remove(QStringLiteral("unknown")), std::nullopt);
    EXPECT_EQ(table.remove(QStringLiteral("transform")), std::optional<HotkeyRouteTable::NativeKey>(7));
    EXPECT_FALSE(table.isGrabbed(7));
    EXPECT_TRUE(table.handlersFor(7).isEmpty());
    EXPECT_EQ(table.grabbedKeys(), QList<HotkeyRouteTable::NativeKey>{9});
}
