/*
 * Pins down how a hotkey chord is stored, read back, compared and shown. Tables of chords and JSON
 * text go through toJsonText() and fromJsonText(), which reports bad input through a Result. Two
 * notions of sameness are exercised: == on whole chords after reading, and hotKeyChordEquals(),
 * which asks whether two chords are the same key press. A missing modifier list and an empty one
 * are stored differently but are equal as key presses.
 */
#include "core/models/hotkey_chord.h"

#include <QUuid>
#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using Mods = QList<HotkeyModifier>;

namespace {

// The upper half, 0x0007, is the HID keyboard page and the lower half the key. The JSON texts
// below carry the same numbers in decimal: 0x0007000e is 458766 and 0x00070036 is 458806.
constexpr quint32 kUsageK = 0x0007000e;
constexpr quint32 kUsageComma = 0x00070036;

// Chords built without an id share the identifier "id", so a test that needs identifiers to differ
// must pass them. An std::nullopt list is not the same as an empty Mods{}.
HotkeyChord chord(KeyboardKey key, std::optional<Mods> modifiers, QString id = QStringLiteral("id"),
                  HotkeyScope scope = HotkeyScope::system) {
    return HotkeyChord{std::move(id), key, std::move(modifiers), scope};
}

} // namespace

TEST(HotkeyChordTest, WritesTheStoredShapeByteForByte) {
    struct Case {
        HotkeyChord chord;
        const char* text;
    };
    // The text has no spaces and a fixed member order, and modifiers keep their list order. No
    // list is written as null, an empty list as []. The last key id, 0x00100000801, is 4294969345
    // and does not fit in 32 bits, so it must pass through as a 64-bit integer.
    const Case cases[] = {
        {chord(KeyboardKey::logical(44), Mods{HotkeyModifier::control, HotkeyModifier::shift}, "a-1"),
         R"({"identifier":"a-1","key":{"keyId":44},"modifiers":["control","shift"],"scope":"system"})"},
        {chord(KeyboardKey::physical(kUsageK), Mods{HotkeyModifier::alt, HotkeyModifier::meta}, "b"),
         R"({"identifier":"b","key":{"usageCode":458766},"modifiers":["alt","meta"],"scope":"system"})"},
        {chord(KeyboardKey::physical(kUsageK), std::nullopt, "c", HotkeyScope::inapp),
         R"({"identifier":"c","key":{"usageCode":458766},"modifiers":null,"scope":"inapp"})"},
        {chord(KeyboardKey::physical(0x0007003a), Mods{}, "d"),
         R"({"identifier":"d","key":{"usageCode":458810},"modifiers":[],"scope":"system"})"},
        {chord(KeyboardKey::logical(0x00100000801), Mods{HotkeyModifier::capsLock, HotkeyModifier::fn}, "e"),
         R"({"identifier":"e","key":{"keyId":4294969345},"modifiers":["capsLock","fn"],"scope":"system"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.chord.toJsonText().toStdString(), c.text);
        // Written and read back, every field is kept.
        const Result<HotkeyChord> back = HotkeyChord::fromJsonText(c.chord.toJsonText());
        ASSERT_TRUE(back.isOk()) << back.error().toStdString();
        EXPECT_EQ(back.value(), c.chord) << c.text;
    }
}

TEST(HotkeyChordTest, DefaultChordIsCtrlShiftCommaWithAFreshIdentifier) {
    const HotkeyChord first = HotkeyChord::defaultChord();
    const HotkeyChord second = HotkeyChord::defaultChord();
    EXPECT_EQ(first.key, KeyboardKey::logical(44));
    EXPECT_EQ(first.modifiers, (Mods{HotkeyModifier::control, HotkeyModifier::shift}));
    EXPECT_EQ(first.scope, HotkeyScope::system);
    EXPECT_EQ(first.displayName(), "Ctrl+Shift+Comma");
    EXPECT_NE(first.identifier, second.identifier);
    // QUuid's constructor yields a null UUID for text it cannot parse, so this checks the format.
    // QUuid::toString() adds braces by default, which the identifier must not have.
    const QUuid uuid(first.identifier);
    EXPECT_FALSE(uuid.isNull());
    EXPECT_EQ(uuid.version(), QUuid::Random);
    EXPECT_EQ(first.identifier, first.identifier.toLower());
    EXPECT_FALSE(first.identifier.startsWith('{'));
}

TEST(HotkeyChordTest, ReadingFollowsTheTolerances) {
    struct Case {
        const char* json;
        std::optional<HotkeyChord> expected; // none: must fail
        // Null means that only the failure is checked, not its wording.
        const char* error = nullptr;
    };
    const Mods ctrl{HotkeyModifier::control};
    // A known keyId wins, so 44 beats usage 458766. The unknown keyId 123456789 is passed over for
    // usage 458806, and is an error when there is no usage to fall back on. Text, fractions and
    // negative numbers are refused as key numbers, not converted. One bad modifier name rejects
    // the whole chord instead of being skipped.
    const Case cases[] = {
        // No scope reads as system; absent and null modifiers are no list.
        {R"({"identifier":"x","key":{"usageCode":458766},"modifiers":["control"]})",
         chord(KeyboardKey::physical(kUsageK), ctrl, "x")},
        {R"({"identifier":"x","key":{"usageCode":458766},"scope":"inapp"})",
         chord(KeyboardKey::physical(kUsageK), std::nullopt, "x", HotkeyScope::inapp)},
        {R"({"identifier":"x","key":{"usageCode":458766},"modifiers":null,"scope":null})",
         chord(KeyboardKey::physical(kUsageK), std::nullopt, "x")},
        // keyId is tried first, then usageCode.
        {R"({"identifier":"x","key":{"keyId":44,"usageCode":458766},"modifiers":[]})",
         chord(KeyboardKey::logical(44), Mods{}, "x")},
        {R"({"identifier":"x","key":{"keyId":123456789,"usageCode":458806},"modifiers":[]})",
         chord(KeyboardKey::physical(kUsageComma), Mods{}, "x")},
        // The older form that names the key.
        {R"({"keyCode":"keyK","modifiers":["control"],"identifier":"x","scope":"system"})",
         chord(KeyboardKey::physical(kUsageK), ctrl, "x")},
        {R"({"identifier":"x","key":{"keyCode":"comma"},"modifiers":["control"]})",
         chord(KeyboardKey::physical(kUsageComma), ctrl, "x")},
        // Unknown keys.
        {R"({"identifier":"x","key":{"keyId":123456789},"modifiers":["control"]})", std::nullopt,
         "Invalid keyboard key"},
        {R"({"identifier":"x","key":{"usageCode":1},"modifiers":["control"]})", std::nullopt, "Invalid keyboard key"},
        {R"({"identifier":"x","key":{"usageCode":"458766"}})", std::nullopt, "Invalid keyboard key"},
        {R"({"identifier":"x","key":{"keyId":44.5}})", std::nullopt, "Invalid keyboard key"},
        {R"({"identifier":"x","key":{"keyId":-44}})", std::nullopt, "Invalid keyboard key"},
        {R"({"identifier":"x","key":{}})", std::nullopt, "Invalid keyboard key"},
        {R"({"identifier":"x","modifiers":["control"]})", std::nullopt, "Invalid keyboard key"},
        {R"({"identifier":"x","keyCode":"hyperKey"})", std::nullopt, "Invalid keyboard key"},
        // Names outside the lists make the chord unreadable.
        {R"({"identifier":"x","key":{"usageCode":458766},"modifiers":["control","hyper"]})", std::nullopt},
        {R"({"identifier":"x","key":{"usageCode":458766},"modifiers":["Control"]})", std::nullopt},
        {R"({"identifier":"x","key":{"usageCode":458766},"modifiers":[1]})", std::nullopt},
        {R"({"identifier":"x","key":{"usageCode":458766},"modifiers":"control"})", std::nullopt},
        {R"({"identifier":"x","key":{"usageCode":458766},"scope":"global"})", std::nullopt},
        {R"({"identifier":7,"key":{"usageCode":458766}})", std::nullopt},
        {R"([{"identifier":"x","key":{"usageCode":458766}}])", std::nullopt},
        {R"(not json)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Result<HotkeyChord> read = HotkeyChord::fromJsonText(QString::fromUtf8(c.json));
        // Both outcomes are compared at once, so an input that should fail but is read counts as a
        // failure too. Stopping here also keeps value() below from being called on a failed read.
        ASSERT_EQ(read.isOk(), c.expected.has_value()) << read.error().toStdString();
        if (c.expected) {
            EXPECT_EQ(read.value(), *c.expected);
        }
        if (c.error) {
            EXPECT_EQ(read.error().toStdString(), c.error);
        }
    }
}

TEST(HotkeyChordTest, MissingIdentifierGetsANewOne) {
    // An absent identifier is replaced, whereas one of the wrong type, such as the number 7 in the
    // table above, makes the read fail.
    const Result<HotkeyChord> read = HotkeyChord::fromJsonText(R"({"key":{"usageCode":458766}})");
    ASSERT_TRUE(read.isOk());
    EXPECT_FALSE(QUuid(read.value().identifier).isNull());
}

TEST(HotkeyChordTest, ChordEqualityIgnoresOrderIdentifierAndScope) {
    const KeyboardKey k = KeyboardKey::physical(kUsageK);
    const Mods ctrlShift{HotkeyModifier::control, HotkeyModifier::shift};
    const Mods shiftCtrl{HotkeyModifier::shift, HotkeyModifier::control};
    struct Case {
        const char* what;
        HotkeyChord a;
        HotkeyChord b;
        bool equal;
    };
    // Modifiers are compared as sets, so order and repeats do not count. Keys are compared by
    // physical usage where there is one: logical 44 and usage 0x00070036 are both the comma. '!'
    // has no usage and falls back to its logical id, while usage 0 gives no key and is not equal
    // even to itself.
    const Case cases[] = {
        {"modifier order", chord(k, ctrlShift, "1"), chord(k, shiftCtrl, "2"), true},
        {"extra modifier", chord(k, Mods{HotkeyModifier::control}), chord(k, ctrlShift), false},
        {"repeated modifier", chord(k, Mods{HotkeyModifier::control, HotkeyModifier::control}),
         chord(k, Mods{HotkeyModifier::control}), true},
        {"scope", chord(k, ctrlShift, "1", HotkeyScope::inapp), chord(k, ctrlShift, "2"), true},
        {"no list vs empty list", chord(k, std::nullopt), chord(k, Mods{}), true},
        {"other key", chord(k, ctrlShift), chord(KeyboardKey::physical(kUsageComma), ctrlShift), false},
        {"default vs recorded comma", HotkeyChord::defaultChord(), chord(KeyboardKey::physical(kUsageComma), shiftCtrl),
         true},
        {"logical K vs physical K", chord(KeyboardKey::logical('k'), ctrlShift), chord(k, ctrlShift), true},
        {"logical without physical", chord(KeyboardKey::logical('!'), ctrlShift),
         chord(KeyboardKey::logical('!'), shiftCtrl), true},
        {"logical without physical vs physical", chord(KeyboardKey::logical('!'), ctrlShift), chord(k, ctrlShift),
         false},
        {"no key at all", chord(KeyboardKey::physical(0), ctrlShift), chord(KeyboardKey::physical(0), ctrlShift),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hotKeyChordEquals(c.a, c.b), c.equal) << c.what;
        EXPECT_EQ(hotKeyChordEquals(c.b, c.a), c.equal) << c.what;
    }
}

TEST(HotkeyChordTest, CanonicalKeyIsTheUsageOrTheLogicalId) {
    EXPECT_EQ(canonicalHotkeyKey(chord(KeyboardKey::physical(kUsageK), std::nullopt)), "458766");
    // The default chord holds logical 44, yet the result is the comma's usage 0x00070036 in
    // decimal, so the logical and physical forms of one key share a canonical text.
    EXPECT_EQ(canonicalHotkeyKey(HotkeyChord::defaultChord()), "458806");
    // Logical id 33 is '!', which has no row in the key table; the prefix keeps it from being
    // taken for usage 33.
    EXPECT_EQ(canonicalHotkeyKey(chord(KeyboardKey::logical(33), std::nullopt)), "logical:33");
    // Id 0 stands for no key and gives no text at all, not "logical:0".
    EXPECT_EQ(canonicalHotkeyKey(chord(KeyboardKey::logical(0), std::nullopt)), std::nullopt);
}

TEST(HotkeyChordTest, DisplayNameListsModifiersAsStoredThenTheKey) {
    EXPECT_EQ(chord(KeyboardKey::physical(kUsageK), Mods{HotkeyModifier::alt, HotkeyModifier::control}).displayName(),
              "Alt+Ctrl+K");
    EXPECT_EQ(chord(KeyboardKey::physical(0x00070058), std::nullopt).displayName(), "Numpad Enter");
    // A key without a row still gives a name, with Unknown in place of the key.
    EXPECT_EQ(chord(KeyboardKey::logical(33), Mods{HotkeyModifier::meta}).displayName(), "Meta+Unknown");
}
