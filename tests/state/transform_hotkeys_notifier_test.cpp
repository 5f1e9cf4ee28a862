/*
 * Tests the hotkeys assigned to transforms: their JSON form, the tolerant reading of a stored
 * list, and the notifier that keeps the list in a preference store. The first tests work on text
 * alone. The fixture tests seed or open a preference file, change the list through the notifier,
 * then flush and read the file with a new store. Where it matters whether a write happened, they
 * delete the file and see if it comes back. The last test covers the separate flag for hotkey
 * recording.
 */
#include "state/transform_hotkeys_notifier.h"

#include "core/preferences/preference_store.h"
#include "state/hotkey_recording_notifier.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using Mods = QList<HotkeyModifier>;

namespace {

// The JSON texts below carry these codes in decimal: 0x0007000e is 458766 and 0x0007000d is
// 458765.
constexpr quint32 kUsageK = 0x0007000e;
constexpr quint32 kUsageJ = 0x0007000d;

HotkeyChord chord(const char* id, quint32 usage, Mods modifiers = {HotkeyModifier::control, HotkeyModifier::shift}) {
    return HotkeyChord{QString::fromLatin1(id), KeyboardKey::physical(usage), modifiers, HotkeyScope::system};
}

// The chord id is separate from the transform id, so a test can tell a replaced assignment from
// the one before it.
TransformHotkey assignment(const char* transformId, const char* chordId, quint32 usage = kUsageK, bool skip = false) {
    return TransformHotkey{QString::fromLatin1(transformId), chord(chordId, usage), skip};
}

// Keeps the list order, so one comparison checks both which assignments are there and where they
// stand.
QStringList ids(const QList<TransformHotkey>& hotkeys) {
    QStringList result;
    for (const TransformHotkey& hotkey : hotkeys)
        result.append(hotkey.transformId);
    return result;
}

class TransformHotkeysProviderTest : public ::testing::Test {
protected:
    // The environment variable has to name a writable directory. QTemporaryDir replaces the XXXXXX
    // with a unique ending and removes the directory with the fixture.
    QTemporaryDir dir{QString::fromLocal8Bit(qgetenv("TANDRY_TEST_PROFILE")) + QStringLiteral("/hotkeys-XXXXXX")};
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    // Stores `storedText` under "transform_hotkeys" the way the program does.
    void storeList(const QString& storedText) {
        // Nothing is flushed explicitly: the tests rely on the text being in the file once this
        // local store is gone.
        PreferenceStore store(path());
        store.setString("transform_hotkeys", storedText);
    }
};

} // namespace

TEST(TransformHotkeyTest, WritesTheStoredShapeByteForByte) {
    const QList<TransformHotkey> list{assignment("case.upper", "h1", kUsageK, true),
                                      {"translate.zh-Hans", chord("h2", kUsageJ, {HotkeyModifier::alt}), false}};
    // Comparing the whole text fixes the order of the members, the absence of spaces and the
    // decimal key codes, so a mere reordering fails too.
    EXPECT_EQ(transformHotkeysToStoredText(list).toStdString(),
              R"([{"transformId":"case.upper","hotKey":{"identifier":"h1","key":{"usageCode":458766},)"
              R"("modifiers":["control","shift"],"scope":"system"},"skipPreview":true},)"
              R"({"transformId":"translate.zh-Hans","hotKey":{"identifier":"h2","key":{"usageCode":458765},)"
              R"("modifiers":["alt"],"scope":"system"},"skipPreview":false}])");
    EXPECT_EQ(transformHotkeysFromStoredText(transformHotkeysToStoredText(list)), list);
    // An empty list is still written as an array, not as empty text.
    EXPECT_EQ(transformHotkeysToStoredText({}), "[]");
}

TEST(TransformHotkeyTest, FromJsonChecksEachMember) {
    // "scope" is left out on purpose: the chord expected below has the system scope, so that is
    // the default.
    const char* hotKey = R"({"identifier":"h","key":{"usageCode":458766},"modifiers":["control"]})";
    struct Case {
        std::string json;
        const char* error; // nullptr: readable
        bool skipPreview = false;
    };
    // Adds only the outer braces, so that a case can leave out any member.
    const auto with = [&](const std::string& members) { return "{" + members + "}"; };
    const std::string hk = std::string("\"hotKey\":") + hotKey;
    // Only "transformId" and "hotKey" can make an entry unreadable. A "skipPreview" that is
    // missing or not a boolean counts as false, even the text "true" or the number 1. A "hotKey"
    // of the wrong type gets the general message, while an object that is no valid chord, such as
    // one with the modifier "hyper", gets the hotKey message.
    const Case cases[] = {
        {with(R"("transformId":"case.upper",)" + hk + R"(,"skipPreview":true)"), nullptr, true},
        {with(R"("transformId":"case.upper",)" + hk), nullptr, false},
        {with(R"("transformId":"case.upper",)" + hk + R"(,"skipPreview":null)"), nullptr, false},
        {with(R"("transformId":"case.upper",)" + hk + R"(,"skipPreview":"true")"), nullptr, false},
        {with(R"("transformId":"case.upper",)" + hk + R"(,"skipPreview":1)"), nullptr, false},
        {with(R"("transformId":"",)" + hk), "Invalid TransformHotkey JSON"},
        {with(R"("transformId":7,)" + hk), "Invalid TransformHotkey JSON"},
        {with(hk), "Invalid TransformHotkey JSON"},
        {with(R"("transformId":"case.upper")"), "Invalid TransformHotkey JSON"},
        {with(R"("transformId":"case.upper","hotKey":"ctrl+k")"), "Invalid TransformHotkey JSON"},
        {with(R"("transformId":"case.upper","hotKey":{"identifier":"h","key":{"keyId":1}})"),
         "Invalid TransformHotkey hotKey"},
        {with(R"("transformId":"case.upper","hotKey":{"key":{"usageCode":458766},"modifiers":["hyper"]})"),
         "Invalid TransformHotkey hotKey"},
        {"[]", "Invalid TransformHotkey JSON"},
    };
    for (const Case& c : cases) {
        // Adds the JSON of the current case to a failure, since all cases share the same checks.
        SCOPED_TRACE(c.json);
        const Result<TransformHotkey> read = TransformHotkey::fromJson(Json::parse(c.json));
        if (c.error) {
            ASSERT_FALSE(read.isOk());
            EXPECT_EQ(read.error().toStdString(), c.error);
        } else {
            ASSERT_TRUE(read.isOk()) << read.error().toStdString();
            EXPECT_EQ(read.value().transformId, "case.upper");
            EXPECT_EQ(read.value().hotKey, chord("h", kUsageK, {HotkeyModifier::control}));
            EXPECT_EQ(read.value().skipPreview, c.skipPreview);
        }
    }
}

TEST(TransformHotkeyTest, StoredListIsReadTolerantly) {
    const QString good = QStringLiteral(
        R"({"transformId":"a","hotKey":{"identifier":"h","key":{"usageCode":458766}},"skipPreview":true})");
    // Text that is absent, empty, not JSON or not an array gives an empty list. Inside an array
    // each element stands alone: of the seven in the last case, only "a" and "c" survive, because
    // "b" has no hotKey and the others lack a usable transformId.
    const std::pair<std::optional<QString>, QStringList> cases[] = {
        {std::nullopt, {}},
        {QString(), {}},
        {QStringLiteral("not json"), {}},
        {QStringLiteral(R"({"a":1})"), {}},
        {QStringLiteral("[]"), {}},
        {"[" + good + "]", {"a"}},
        {"[1, \"x\", null, " + good + R"(, {"transformId":"","hotKey":{}}, {"transformId":"b"},)" +
             R"({"transformId":"c","hotKey":{"key":{"usageCode":458765}},"skipPreview":"yes"}])",
         {"a", "c"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or("<absent>").toStdString());
        EXPECT_EQ(ids(transformHotkeysFromStoredText(text)), expected);
    }
    // The table compares ids only, so the "skipPreview" of the tolerated entry is checked here:
    // the text "yes" reads as false.
    const QList<TransformHotkey> mixed = transformHotkeysFromStoredText(
        QStringLiteral(R"([{"transformId":"c","hotKey":{"key":{"usageCode":458765}},"skipPreview":"yes"}])"));
    ASSERT_EQ(mixed.size(), 1);
    EXPECT_FALSE(mixed[0].skipPreview);
}

TEST_F(TransformHotkeysProviderTest, LoadsTheStoredListAndKeepsMalformedTextUntilTheNextWrite) {
    const QString stored = QStringLiteral(
        R"([{"transformId":"a","hotKey":{"identifier":"h","key":{"usageCode":458766}}}, {"transformId":""}])");
    storeList(stored);
    PreferenceStore store(path());
    TransformHotkeysNotifier notifier(store);
    EXPECT_EQ(ids(notifier.value()), QStringList{"a"});
    // The entry with the empty id was dropped in memory, but loading does not write the shortened
    // list back.
    EXPECT_EQ(store.getString("transform_hotkeys"), stored);

    storeList(QStringLiteral(R"({"a":1})"));
    // The file was replaced through another store, so a new store and notifier are opened to read
    // the new text.
    PreferenceStore objectStore(path());
    EXPECT_TRUE(TransformHotkeysNotifier(objectStore).value().isEmpty());
}

TEST_F(TransformHotkeysProviderTest, SetForReplacesInPlaceOrAppends) {
    PreferenceStore store(path());
    TransformHotkeysNotifier notifier(store);
    QSignalSpy changed(&notifier, &StateNotifierBase::changed);
    notifier.setFor(assignment("a", "1"));
    notifier.setFor(assignment("b", "2", kUsageJ));
    // "a" and "c" now have the same key and modifiers and both stay: the notifier does not settle
    // conflicts between chords.
    notifier.setFor(assignment("c", "3"));
    notifier.setFor(assignment("b", "4", kUsageK, true));
    // Replacing an assignment signals just as adding one does: three additions and one
    // replacement.
    EXPECT_EQ(changed.count(), 4);
    // "b" keeps its second place; removing and adding it again would have moved it to the end.
    EXPECT_EQ(ids(notifier.value()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(notifier.value()[1], assignment("b", "4", kUsageK, true));
    EXPECT_EQ(notifier.assignmentFor("b"), assignment("b", "4", kUsageK, true));
    EXPECT_EQ(notifier.assignmentFor("zzz"), std::nullopt);

    store.flush();
    PreferenceStore again(path());
    EXPECT_EQ(again.getString("transform_hotkeys"), transformHotkeysToStoredText(notifier.value()));
    EXPECT_EQ(TransformHotkeysNotifier(again).value(), notifier.value());
}

TEST_F(TransformHotkeysProviderTest, RemoveWritesEvenWhenNothingWasRemoved) {
    storeList(transformHotkeysToStoredText({assignment("a", "1"), assignment("b", "2")}));
    PreferenceStore store(path());
    TransformHotkeysNotifier notifier(store);
    QSignalSpy changed(&notifier, &StateNotifierBase::changed);

    notifier.remove("a");
    EXPECT_EQ(ids(notifier.value()), QStringList{"b"});
    // Flushes the first removal before the file is deleted, so a late write of it cannot be
    // mistaken for the one tested next.
    store.flush();
    // With the file gone, it can exist again only if the removal of the unknown id writes.
    QFile::remove(path());
    notifier.remove("missing");
    store.flush();
    // One signal for "a" and one for "missing", although the second call left the list as it was.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(QFile::exists(path()));
    // The new file holds the full remaining list, so the write comes from memory and does not
    // depend on the old file.
    EXPECT_EQ(PreferenceStore(path()).getString("transform_hotkeys"),
              transformHotkeysToStoredText({assignment("b", "2")}));
}

TEST_F(TransformHotkeysProviderTest, PruneUnknownWritesOnlyWhenSomethingWasDropped) {
    storeList(transformHotkeysToStoredText({assignment("a", "1"), assignment("gone", "2"), assignment("c", "3")}));
    PreferenceStore store(path());
    TransformHotkeysNotifier notifier(store);
    QSignalSpy changed(&notifier, &StateNotifierBase::changed);

    // The list is already loaded, so deleting the file loses nothing here and makes any later
    // write visible.
    QFile::remove(path());
    // The argument holds the ids that still exist. "other" has no hotkey, which is no reason to
    // write.
    notifier.pruneUnknown({"a", "gone", "c", "other"});
    store.flush();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(path()));

    // "gone" is no longer among the known ids, so its assignment is dropped, with one signal and
    // one write.
    notifier.pruneUnknown({"a", "c"});
    store.flush();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(notifier.value()), (QStringList{"a", "c"}));
    PreferenceStore again(path());
    EXPECT_EQ(ids(TransformHotkeysNotifier(again).value()), (QStringList{"a", "c"}));
}

TEST(HotkeyRecordingNotifierTest, StartsInactiveAndNotifiesOnlyRealChanges) {
    HotkeyRecordingNotifier recording;
    EXPECT_FALSE(recording.value());
    QSignalSpy changed(&recording, &StateNotifierBase::changed);
    recording.setActive(true);
    // Repeating the current value must not signal, so the four calls in this test give two
    // changes.
    recording.setActive(true);
    EXPECT_TRUE(recording.value());
    recording.setActive(false);
    recording.setActive(false);
    EXPECT_FALSE(recording.value());
    EXPECT_EQ(changed.count(), 2);
}
