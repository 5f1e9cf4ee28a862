// The chord recorder's logic: held modifiers, the recorded chord with its
// modifiers in the fixed order whatever the press order, keys that are no
// chord (a lone modifier), Escape and Tab, and what the field shows.

#include "core/models/key_tables.h"
#include "ui/preferences/hotkey_recorder.h"
#include "ui/preferences/hotkey_recorder_field.h"

#include <QKeyEvent>

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using M = HotkeyModifier;

// Feeds key events straight into the recorder, with no window involved. A press carries the key,
// the modifiers the toolkit reports as held and a repeat flag; the recorder answers with an
// outcome and emits a signal once a chord is complete. Held modifiers are pending until an
// ordinary key turns them into a chord or the focus is lost. The last test covers the step before
// that, in which the field turns a Qt key event into a key of the table. This lookup reports an
// unknown name but still returns null, because ASSERT cannot be used in a function that returns a
// value.
const KeyInfo* key(const char* name) {
    const KeyInfo* info = keyForName(QString::fromLatin1(name));
    EXPECT_NE(info, nullptr) << name;
    return info;
}

// Presses the keys in order, each modifier staying held, as the toolkit
// reports it (Caps Lock and Fn are never in the toolkit's set).
void pressInOrder(HotkeyRecorder& recorder, const std::vector<const char*>& names) {
    HotkeyModifierSet toolkitHeld;
    for (const char* name : names) {
        const KeyInfo* info = key(name);
        // Caps Lock and Fn are left out of the set, so the recorder can learn of them only from
        // their own key presses. The set is filled before the call, so a modifier is already in it
        // when its own press arrives.
        if (info->modifier && *info->modifier != M::capsLock && *info->modifier != M::fn)
            toolkitHeld.insert(*info->modifier);
        recorder.keyPressed(info, toolkitHeld, false);
    }
}

TEST(HotkeyRecorder, ModifiersComeInFixedOrderWhateverThePressOrder) {
    struct Case {
        std::vector<const char*> presses;
        QList<HotkeyModifier> modifiers;
        quint32 usage;
    };
    // Left and right variants end up as one modifier: shiftRight and controlRight count as shift
    // and control. The expected code is that of the last key pressed, such as 0x0007000e for keyK,
    // whatever came before it.
    const Case cases[] = {
        {{"shiftLeft", "controlLeft", "keyK"}, {M::control, M::shift}, 0x0007000e},
        {{"controlLeft", "shiftLeft", "keyK"}, {M::control, M::shift}, 0x0007000e},
        {{"metaLeft", "altLeft", "shiftRight", "controlRight", "comma"},
         {M::alt, M::control, M::meta, M::shift},
         0x00070036},
        {{"shiftLeft", "capsLock", "altRight", "f5"}, {M::alt, M::capsLock, M::shift}, 0x0007003e},
        {{"keyK"}, {}, 0x0007000e}, // recorded, but the dialogs refuse to save it
    };
    for (const Case& c : cases) {
        HotkeyRecorder recorder(std::nullopt);
        // The spy must exist before the first press. A count of one then shows that the modifiers
        // pressed on the way emitted nothing.
        QSignalSpy recorded(&recorder, &HotkeyRecorder::chordRecorded);
        pressInOrder(recorder, c.presses);
        ASSERT_TRUE(recorder.chord().has_value());
        // The modifiers are optional in the chord, and value_or lets an absent list count as an
        // empty one, as needed for the lone K.
        EXPECT_EQ(recorder.chord()->modifiers.value_or(QList<HotkeyModifier>()), c.modifiers);
        EXPECT_TRUE(recorder.chord()->key.isPhysical());
        EXPECT_EQ(recorder.chord()->key.code, c.usage);
        EXPECT_EQ(recorder.chord()->scope, HotkeyScope::system);
        EXPECT_EQ(recorded.count(), 1);
        EXPECT_TRUE(recorder.pendingModifiers().isEmpty());
    }
}

TEST(HotkeyRecorder, ALoneModifierIsNoChord) {
    HotkeyRecorder recorder(std::nullopt);
    QSignalSpy recorded(&recorder, &HotkeyRecorder::chordRecorded);
    recorder.setFocused(true);
    recorder.keyPressed(key("controlLeft"), {M::control}, false);
    recorder.keyPressed(key("shiftLeft"), {M::control, M::shift}, false);
    EXPECT_EQ(recorder.keyCaps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift")}));
    EXPECT_TRUE(recorder.showsPlaceholderCap());
    // On release the set holds what is still down, so only Ctrl is left, and the placeholder keeps
    // showing that a key is awaited.
    recorder.keyReleased(key("shiftLeft"), {M::control});
    EXPECT_EQ(recorder.keyCaps(), QStringList{QStringLiteral("Ctrl")});
    EXPECT_TRUE(recorder.showsPlaceholderCap());
    recorder.keyReleased(key("controlLeft"), {});
    EXPECT_EQ(recorded.count(), 0);
    EXPECT_FALSE(recorder.chord().has_value());
    EXPECT_EQ(recorder.hintText(), QStringLiteral("Press your key combination…"));

    // Shift again, then K: control, shift and K.
    recorder.keyPressed(key("controlLeft"), {M::control}, false);
    recorder.keyPressed(key("shiftLeft"), {M::control, M::shift}, false);
    recorder.keyPressed(key("keyK"), {M::control, M::shift}, false);
    ASSERT_EQ(recorded.count(), 1);
    EXPECT_EQ(recorder.keyCaps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("K")}));
    EXPECT_FALSE(recorder.showsPlaceholderCap());
}

TEST(HotkeyRecorder, EscapeStopsTabPassesAndRepeatsAreIgnored) {
    const HotkeyChord initial = HotkeyChord::create(KeyboardKey::physical(0x0007000e), QList<M>{M::alt});
    HotkeyRecorder recorder(initial);
    // Escape stops recording and Tab is left to the caller only when no modifier is held. With
    // Ctrl or Alt down, as further below, both are ordinary keys and get recorded.
    EXPECT_EQ(recorder.keyPressed(key("escape"), {}, false), HotkeyRecorder::KeyOutcome::stopRecording);
    EXPECT_EQ(recorder.chord(), initial) << "Escape keeps the last chord";
    EXPECT_EQ(recorder.keyPressed(key("tab"), {}, false), HotkeyRecorder::KeyOutcome::ignored);
    EXPECT_EQ(recorder.chord(), initial);
    // The key would make a valid chord; only the repeat flag keeps it from replacing the initial
    // one. It is still consumed.
    EXPECT_EQ(recorder.keyPressed(key("keyJ"), {M::control}, true), HotkeyRecorder::KeyOutcome::consumed);
    EXPECT_EQ(recorder.chord(), initial) << "a key repeat records nothing";

    EXPECT_EQ(recorder.keyPressed(key("escape"), {M::control}, false), HotkeyRecorder::KeyOutcome::consumed);
    ASSERT_TRUE(recorder.chord().has_value());
    EXPECT_EQ(recorder.chord()->displayName(), QStringLiteral("Ctrl+Escape"));
    EXPECT_EQ(recorder.keyPressed(key("tab"), {M::alt}, false), HotkeyRecorder::KeyOutcome::consumed);
    EXPECT_EQ(recorder.chord()->displayName(), QStringLiteral("Alt+Tab"));
}

TEST(HotkeyRecorder, LosingFocusDropsHeldModifiersAndTheHintFollowsFocus) {
    HotkeyRecorder recorder(std::nullopt);
    EXPECT_EQ(recorder.hintText(), QStringLiteral("Click to record"));
    recorder.setFocused(true);
    // The toolkit set is empty here, yet the cap appears, because the recorder remembers Caps Lock
    // itself. Losing the focus must clear that memory, or the next chord would include a key whose
    // release was not seen.
    recorder.keyPressed(key("capsLock"), {}, false);
    EXPECT_EQ(recorder.keyCaps(), QStringList{QStringLiteral("Caps Lock")});
    recorder.setFocused(false);
    EXPECT_TRUE(recorder.pendingModifiers().isEmpty());
    EXPECT_TRUE(recorder.keyCaps().isEmpty());
    recorder.setFocused(true);
    // No press of Shift was delivered, so the recorder has to take it from the toolkit's set.
    recorder.keyPressed(key("keyA"), {M::shift}, false);
    EXPECT_EQ(recorder.chord()->modifiers, QList<M>{M::shift}) << "Caps Lock was let go with the focus";
}

TEST(HotkeyRecorder, KeepsTheScopeOfTheInitialChord) {
    // Only key and modifiers are replaced by the new recording; without an initial chord the scope
    // is system, as the first test shows.
    HotkeyRecorder recorder(
        HotkeyChord::create(KeyboardKey::physical(0x00070004), QList<M>{M::alt}, HotkeyScope::inapp));
    recorder.keyPressed(key("keyB"), {M::meta}, false);
    EXPECT_EQ(recorder.chord()->scope, HotkeyScope::inapp);
}

TEST(HotkeyRecorderField, NamesThePhysicalKeyByItsNativeCodeWhateverTheLayout) {
    struct Case {
        int qtKey;
        quint32 nativeScanCode;
        const char* expected;
    };
    // The native code wins over Qt's key: code 45 gives keyK although Qt reports L. It also tells
    // sides apart, as Qt::Key_Control fits both Control keys but 37 is the left one. Code 0 means
    // that none is available.
    const Case cases[] = {
        {Qt::Key_L, 45, "keyK"},      // X keycode 45 is the K position, even where the layout puts an L there
        {Qt::Key_Comma, 59, "comma"}, // the comma position
        {Qt::Key_K, 0, "keyK"},       // no native code (synthetic events): the toolkit key stands in
        {Qt::Key_Escape, 0, "escape"}, {Qt::Key_F5, 0, "f5"}, {Qt::Key_Control, 37, "controlLeft"},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.nativeScanCode, 0, 0);
        const KeyInfo* info = HotkeyRecorderField::keyOf(event);
        ASSERT_NE(info, nullptr) << c.expected;
        // Compares the characters; the two pointers need not be the same.
        EXPECT_STREQ(info->name, c.expected);
    }
}

} // namespace
