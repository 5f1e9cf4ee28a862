/*
 * Checks how portalShortcutTrigger turns a HotkeyChord into the trigger string for a desktop
 * shortcut. One test compares exact strings, one feeds the names of the whole key table back
 * through xkbcommon, and one expects an error text instead of a string. The chords mostly come
 * from physical(), which builds them from a key name.
 */
#include "platform/portal/portal_shortcut_trigger.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

namespace {

using M = HotkeyModifier;

// keyName must be a name that keyForName knows, since its result is dereferenced at once. The
// modifiers go through unchanged, so std::nullopt and an empty list stay two different inputs.
HotkeyChord physical(const char* keyName, std::optional<QList<HotkeyModifier>> modifiers) {
    return HotkeyChord::create(KeyboardKey::physical(keyForName(QString::fromLatin1(keyName))->usage), modifiers);
}

} // namespace

TEST(PortalShortcutTrigger, ChordsBecomeXdgShortcutStrings) {
    struct Case {
        const char* name;
        HotkeyChord chord;
        const char* trigger;
    };
    const QList<Case> cases{
        {"default chord (logical comma)", HotkeyChord::defaultChord(), "CTRL+SHIFT+comma"},
        {"modifiers in a fixed order, each once", physical("keyK", QList{M::shift, M::meta, M::control, M::shift}),
         "CTRL+SHIFT+LOGO+k"},
        {"Alt and a function key", physical("f4", QList{M::alt}), "ALT+F4"},
        {"no modifiers (null)", physical("f9", std::nullopt), "F9"},
        {"no modifiers (empty)", physical("pause", QList<M>{}), "Pause"},
        {"digit", physical("digit1", QList{M::control, M::alt}), "CTRL+ALT+1"},
        {"named key", physical("enter", QList{M::meta}), "LOGO+Return"},
        {"punctuation", physical("bracketLeft", QList{M::control}), "CTRL+bracketleft"},
        {"space", physical("space", QList{M::alt}), "ALT+space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QString> trigger = portalShortcutTrigger(c.chord);
        ASSERT_TRUE(trigger.isOk()) << trigger.error().toStdString();
        EXPECT_EQ(trigger.value(), QString::fromLatin1(c.trigger));
    }
}

TEST(PortalShortcutTrigger, EveryKnownKeyIsNamedSoXkbcommonReadsItBack) {
    for (const KeyInfo& key : allKeys()) {
        SCOPED_TRACE(key.name);
        const Result<QString> trigger = portalShortcutTrigger(physical(key.name, QList{M::control}));
        ASSERT_TRUE(trigger.isOk()) << trigger.error().toStdString();
        ASSERT_TRUE(trigger.value().startsWith(QStringLiteral("CTRL+")));
        // Cuts off the five characters of "CTRL+", so "CTRL+Return" leaves "Return" for xkbcommon.
        const QByteArray name = trigger.value().mid(5).toLatin1();
        // Without flags the lookup is case-sensitive, so a name in the wrong case fails here too.
        EXPECT_EQ(xkb_keysym_from_name(name.constData(), XKB_KEYSYM_NO_FLAGS), key.x11Keysym) << name.constData();
    }
}

TEST(PortalShortcutTrigger, ChordsTheFormatCannotExpressAreRefused) {
    HotkeyChord unknown = physical("keyK", QList{M::control});
    // The usage is set after the chord was built, because physical() can only reach keys that have
    // a name.
    unknown.key = KeyboardKey::physical(0x000700ff);
    const QList<std::pair<HotkeyChord, QString>> cases{
        {physical("keyK", QList{M::capsLock, M::control}),
         "the modifier Caps Lock cannot be part of a desktop shortcut"},
        {physical("keyK", QList{M::fn}), "the modifier Fn cannot be part of a desktop shortcut"},
        {unknown, "Invalid keyboard key"},
    };
    for (const auto& [chord, error] : cases) {
        const Result<QString> trigger = portalShortcutTrigger(chord);
        ASSERT_FALSE(trigger.isOk());
        EXPECT_EQ(trigger.error(), error);
    }
}
