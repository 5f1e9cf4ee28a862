/*
 * Checks how the settings holder and the preference store divide the work. A notifier built on a
 * store loads its record, fills gaps with defaults and, when no translation list is stored, writes
 * one derived from the locale. Setters then replace the record in memory, signal `changed` and
 * pass the value to the store, which puts it on disk with flush(). The tests therefore flush
 * before reading the file, and some remove it between steps to see whether a later call writes
 * again.
 */
#include "state/app_settings_notifier.h"

#include "core/preferences/preference_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// gtest builds a new fixture for each test, so no test sees another's preference file. Json is the
// ordered variant: dumps and object comparisons here depend on the order of keys.
class SettingsProviderTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QString::fromLocal8Bit(qgetenv("TANDRY_TEST_PROFILE")) + QStringLiteral("/settings-XXXXXX")};
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    // Replaces what was there; the QFile destructor closes the file, so a store opened afterwards
    // reads the full text. A failed ASSERT leaves this helper, not the calling test.
    void writeFile(const char* json) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // The file as written, or null when there is none.
    Json readFile() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        // With exceptions off, malformed text gives a discarded value instead of a throw, so the
        // test goes on to its own comparisons.
        return Json::parse(file.readAll().toStdString(), nullptr, false);
    }
};

} // namespace

TEST_F(SettingsProviderTest, EmptyStoreGivesDefaultsAndStoresTheLocaleLanguage) {
    PreferenceStore store(path());
    AppSettingsNotifier notifier(store, "de");
    AppSettings expected;
    expected.translationLanguages = {"de"};
    EXPECT_EQ(notifier.value(), expected);
    store.flush();
    // The exact dump shows that the other defaults stay out of the file: just the derived language
    // list is stored.
    EXPECT_EQ(readFile().dump(), R"({"translation_languages":["de"]})");
}

// ZH is treated like zh, and an outdated code is mapped to its current form, so iw gives he. Codes
// such as xx or the tagged zh-hant give an empty list, and so does ji, although it has a canonical
// form, yi.
TEST_F(SettingsProviderTest, InitialTranslationLanguageFollowsTheLocale) {
    const std::pair<const char*, QStringList> cases[] = {
        {"zh", {"zh-Hans"}}, {"ZH", {"zh-Hans"}}, {"pt", {"pt"}}, {"iw", {"he"}}, {"in", {"id"}},
        {"mo", {"ro"}},      {"ji", {}},          {"xx", {}},     {"", {}},       {"zh-hant", {}},
    };
    for (const auto& [locale, languages] : cases) {
        SCOPED_TRACE(locale);
        // A list stored by the previous case would win over the locale, so the file has to go
        // first.
        QFile::remove(path());
        PreferenceStore store(path());
        AppSettingsNotifier notifier(store, QString::fromLatin1(locale));
        EXPECT_EQ(notifier.value().translationLanguages, languages);
        // An empty result is stored too, so a later start does not derive the list again.
        EXPECT_EQ(store.getStringList("translation_languages"), languages);
        store.flush();
    }
}

TEST_F(SettingsProviderTest, StoredTranslationListIsKeptEvenWhenEmpty) {
    writeFile(R"({"translation_languages": []})");
    PreferenceStore store(path());
    AppSettingsNotifier notifier(store, "de");
    EXPECT_TRUE(notifier.value().translationLanguages.isEmpty());
    EXPECT_EQ(store.getStringList("translation_languages"), QStringList());
}

// Five withdrawn ISO 639 codes map to their replacements; codes already current, and the empty
// string, come back unchanged.
TEST_F(SettingsProviderTest, CanonicalLanguageCodes) {
    const std::pair<const char*, const char*> cases[] = {{"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"},
                                                         {"mo", "ro"}, {"de", "de"}, {"he", "he"}, {"", ""}};
    for (const auto& [code, canonical] : cases)
        EXPECT_EQ(AppSettingsNotifier::canonicalLanguageCode(QString::fromLatin1(code)), canonical) << code;
    // The system's language differs between machines, so the check is that mapping it once more
    // changes nothing.
    const QString system = AppSettingsNotifier::systemLanguageCode();
    EXPECT_EQ(AppSettingsNotifier::canonicalLanguageCode(system), system);
}

TEST_F(SettingsProviderTest, LoadsEveryStoredField) {
    // global_hotkey is a string that itself holds JSON, hence the escaped quotes; a nested object
    // is refused, as the damaged-value cases show.
    writeFile(R"({
        "auto_paste_enabled": false, "theme_mode": 2, "translation_languages": ["fr", "ja"],
        "global_hotkey": "{\"identifier\":\"h\",\"key\":{\"usageCode\":458766},\"modifiers\":[\"alt\"],\"scope\":\"system\"}",
        "has_completed_onboarding": true, "launch_at_login_prompt_count": 3, "launch_at_login_prompt_dismissed": true,
        "palette_window_width": 700.5, "palette_window_height": 480.0, "palette_window_position": "bottomRight",
        "palette_preview_height": 90.0, "auto_update_check_enabled": false, "skipped_update_version": "2.0.1",
        "vim_mode_enabled": true, "model_tier_override": "advanced", "xwayland_notice_shown": true,
        "portal_restore_token": "6f0c2a"})");
    PreferenceStore store(path());
    // Copies the record, because the temporary notifier is gone at the end of this statement.
    const AppSettings settings = AppSettingsNotifier(store, "de").value();
    EXPECT_FALSE(settings.autoPasteEnabled);
    // The number is the stored form of the mode: 0 is system, 1 light and 2 dark.
    EXPECT_EQ(settings.themeMode, ThemeMode::dark);
    EXPECT_EQ(settings.translationLanguages, QStringList({"fr", "ja"}));
    ASSERT_TRUE(settings.hotkey.has_value());
    // 458766 in the file is 0x0007000e here: 7 * 65536 + 14.
    EXPECT_EQ(*settings.hotkey, (HotkeyChord{"h", KeyboardKey::physical(0x0007000e),
                                             QList<HotkeyModifier>{HotkeyModifier::alt}, HotkeyScope::system}));
    EXPECT_TRUE(settings.hasCompletedOnboarding);
    EXPECT_EQ(settings.launchAtLoginPromptCount, 3);
    EXPECT_TRUE(settings.launchAtLoginPromptDismissed);
    EXPECT_EQ(settings.paletteSize, (PaletteSize{700.5, 480}));
    EXPECT_EQ(settings.palettePosition, PalettePosition::bottomRight);
    EXPECT_EQ(settings.palettePreviewHeight, 90);
    EXPECT_FALSE(settings.autoUpdateCheckEnabled);
    EXPECT_EQ(settings.skippedUpdateVersion, "2.0.1");
    EXPECT_TRUE(settings.vimModeEnabled);
    EXPECT_EQ(settings.modelTierOverride, ModelTier::advanced);
    EXPECT_TRUE(settings.xwaylandNoticeShown);
    EXPECT_EQ(settings.portalRestoreToken, QStringLiteral("6f0c2a"));
}

// An unusable value counts as absent for its own field, and loading leaves it in the file, so a
// mere start does not destroy what was stored.
TEST_F(SettingsProviderTest, DamagedValuesFallBackToDefaultsWithoutWritingBack) {
    struct Case {
        const char* file;
        std::function<void(const AppSettings&)> check;
    };
    // The hotkey cases cover text that is no JSON, JSON that is no object, a key without
    // usageCode, and an object where a string is expected. Tier names are case-sensitive, 7 is
    // outside the theme range, and a string is not converted to a number or a bool.
    const Case cases[] = {
        {R"({"global_hotkey": "not json"})", [](const AppSettings& s) { EXPECT_EQ(s.hotkey, std::nullopt); }},
        {R"({"global_hotkey": "[1]"})", [](const AppSettings& s) { EXPECT_EQ(s.hotkey, std::nullopt); }},
        {R"({"global_hotkey": "{\"identifier\":\"h\",\"key\":{\"keyId\":1}}"})",
         [](const AppSettings& s) { EXPECT_EQ(s.hotkey, std::nullopt); }},
        {R"({"global_hotkey": {"identifier":"h","key":{"usageCode":458766}}})",
         [](const AppSettings& s) { EXPECT_EQ(s.hotkey, std::nullopt); }},
        {R"({"palette_window_position": "middle"})",
         [](const AppSettings& s) { EXPECT_EQ(s.palettePosition, PalettePosition::center); }},
        {R"({"model_tier_override": "Advanced"})",
         [](const AppSettings& s) { EXPECT_EQ(s.modelTierOverride, std::nullopt); }},
        {R"({"theme_mode": 7})", [](const AppSettings& s) { EXPECT_EQ(s.themeMode, ThemeMode::system); }},
        {R"({"theme_mode": "dark"})", [](const AppSettings& s) { EXPECT_EQ(s.themeMode, ThemeMode::system); }},
        {R"({"palette_window_width": 800})",
         [](const AppSettings& s) {
             // Width and height fall back separately: the integer 800 is accepted, and the missing
             // height takes its default of 450.
             EXPECT_EQ(s.paletteSize, (PaletteSize{800, 450}));
         }},
        {R"({"palette_window_height": "tall"})",
         [](const AppSettings& s) {
             EXPECT_EQ(s.paletteSize, (PaletteSize{550, 450}));
         }},
        {R"({"auto_paste_enabled": "false"})", [](const AppSettings& s) { EXPECT_TRUE(s.autoPasteEnabled); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file);
        const Json before = Json::parse(c.file);
        PreferenceStore store(path());
        AppSettingsNotifier notifier(store, "xx");
        c.check(notifier.value());
        store.flush();
        Json after = readFile();
        // None of the input files has this key, so the constructor stores it; taking it out leaves
        // what must match the input.
        after.erase("translation_languages");
        EXPECT_EQ(after, before);
    }
}

TEST_F(SettingsProviderTest, SettersReplaceMemoryAndWriteTheirKey) {
    const HotkeyChord chord{"h1", KeyboardKey::physical(0x0007000e), QList<HotkeyModifier>{HotkeyModifier::control},
                            HotkeyScope::system};
    struct Case {
        const char* what;
        std::function<void(AppSettingsNotifier&)> act;
        std::function<bool(const AppSettings&)> inMemory;
        const char* key;
        Json stored; // null: the key must be gone
    };
    // The hotkey row expects a Json string, not a parsed object, so the stored text must match
    // character by character, key order included. The preview height expects 40.0 because it is
    // stored as a floating-point number, while theme and prompt count are integers.
    const Case cases[] = {
        {"auto paste", [](auto& n) { n.setAutoPaste(false); }, [](auto& s) { return !s.autoPasteEnabled; },
         "auto_paste_enabled", false},
        {"theme", [](auto& n) { n.setThemeMode(ThemeMode::light); },
         [](auto& s) { return s.themeMode == ThemeMode::light; }, "theme_mode", 1},
        {"languages",
         [](auto& n) {
             n.setTranslationLanguages({"ko", "en"});
         },
         [](auto& s) {
             return s.translationLanguages == QStringList{"ko", "en"};
         },
         "translation_languages", Json::array({"ko", "en"})},
        {"hotkey", [&](auto& n) { n.setHotkey(chord); }, [&](auto& s) { return s.hotkey == chord; }, "global_hotkey",
         R"({"identifier":"h1","key":{"usageCode":458766},"modifiers":["control"],"scope":"system"})"},
        {"onboarding", [](auto& n) { n.setOnboardingCompleted(); }, [](auto& s) { return s.hasCompletedOnboarding; },
         "has_completed_onboarding", true},
        {"prompt count", [](auto& n) { n.recordLaunchAtLoginPrompt(); },
         [](auto& s) { return s.launchAtLoginPromptCount == 1; }, "launch_at_login_prompt_count", 1},
        {"prompt dismissed", [](auto& n) { n.dismissLaunchAtLoginPrompt(); },
         [](auto& s) { return s.launchAtLoginPromptDismissed; }, "launch_at_login_prompt_dismissed", true},
        {"position", [](auto& n) { n.setPalettePosition(PalettePosition::topLeft); },
         [](auto& s) { return s.palettePosition == PalettePosition::topLeft; }, "palette_window_position", "topLeft"},
        {"preview height", [](auto& n) { n.setPalettePreviewHeight(40); },
         [](auto& s) { return s.palettePreviewHeight == 40; }, "palette_preview_height", 40.0},
        {"update checks", [](auto& n) { n.setAutoUpdateCheckEnabled(false); },
         [](auto& s) { return !s.autoUpdateCheckEnabled; }, "auto_update_check_enabled", false},
        {"skip version", [](auto& n) { n.skipUpdateVersion("3.1.0"); },
         [](auto& s) { return s.skippedUpdateVersion == "3.1.0"; }, "skipped_update_version", "3.1.0"},
        {"vim", [](auto& n) { n.setVimModeEnabled(true); }, [](auto& s) { return s.vimModeEnabled; },
         "vim_mode_enabled", true},
        {"tier", [](auto& n) { n.setModelTierOverride(ModelTier::standard); },
         [](auto& s) { return s.modelTierOverride == ModelTier::standard; }, "model_tier_override", "standard"},
        {"xwayland notice", [](auto& n) { n.recordXWaylandNotice(); }, [](auto& s) { return s.xwaylandNoticeShown; },
         "xwayland_notice_shown", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leftovers of the previous row would change the starting values; the prompt count, for
        // one, must go from 0 to 1.
        QFile::remove(path());
        PreferenceStore store(path());
        AppSettingsNotifier notifier(store, "xx");
        QSignalSpy changed(&notifier, &StateNotifierBase::changed);
        c.act(notifier);
        // Memory changes before anything reaches the disk.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(c.inMemory(notifier.value()));
        store.flush();
        const Json file = readFile();
        // Has to stop the test on failure: operator[] on a const Json requires the key to exist.
        ASSERT_TRUE(file.contains(c.key));
        EXPECT_EQ(file[c.key], c.stored);
        // nlohmann compares 1 and 1.0 as equal; the stored kind must match too.
        EXPECT_EQ(file[c.key].is_number_float(), c.stored.is_number_float());
        EXPECT_EQ(file[c.key].is_number_integer(), c.stored.is_number_integer());
        // A later start sees the same record.
        PreferenceStore again(path());
        // The locale is de this time, yet the records must be equal: the first start stored a
        // list, empty for xx, and that keeps de from being applied.
        EXPECT_EQ(AppSettingsNotifier(again, "de").value(), notifier.value());
    }
}

// These setters do not compare with the current value: passing the default still writes the key
// and signals.
TEST_F(SettingsProviderTest, UnconditionalSettersWriteEvenAnEqualValue) {
    PreferenceStore store(path());
    AppSettingsNotifier notifier(store, "xx");
    store.flush();
    QFile::remove(path());
    QSignalSpy changed(&notifier, &StateNotifierBase::changed);
    notifier.setAutoPaste(true);
    notifier.setThemeMode(ThemeMode::system);
    store.flush();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(readFile()["auto_paste_enabled"], true);
    EXPECT_EQ(readFile()["theme_mode"], 0);
}

TEST_F(SettingsProviderTest, ConditionalSettersIgnoreAnEqualValue) {
    const std::pair<const char*, std::function<void(AppSettingsNotifier&)>> cases[] = {
        {"size",
         [](auto& n) {
             n.setPaletteSize({550, 450});
         }},
        {"position", [](auto& n) { n.setPalettePosition(PalettePosition::center); }},
        {"preview", [](auto& n) { n.setPalettePreviewHeight(160); }},
        {"update checks", [](auto& n) { n.setAutoUpdateCheckEnabled(true); }},
        {"vim", [](auto& n) { n.setVimModeEnabled(false); }},
        {"tier", [](auto& n) { n.setModelTierOverride(std::nullopt); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        PreferenceStore store(path());
        AppSettingsNotifier notifier(store, "xx");
        // The constructor has a language list waiting to be written. Flushing it before the file
        // is removed leaves nothing pending, so a file that exists afterwards can be put down to
        // the setter.
        store.flush();
        QFile::remove(path());
        QSignalSpy changed(&notifier, &StateNotifierBase::changed);
        act(notifier);
        store.flush();
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(QFile::exists(path())); // nothing was written
    }
    PreferenceStore store(path());
    AppSettingsNotifier notifier(store, "xx");
    notifier.skipUpdateVersion("1.0.0");
    // The first call supplied the value to repeat; the spy is attached after it and counts the
    // second call alone.
    QSignalSpy changed(&notifier, &StateNotifierBase::changed);
    notifier.skipUpdateVersion("1.0.0");
    EXPECT_EQ(changed.count(), 0);
}

// set() compares first and does nothing on a match; overwrite() skips the comparison. Both take a
// pointer to the AppSettings member, from which the key or keys to write are found.
TEST_F(SettingsProviderTest, GenericSetSkipsAnEqualValueAndOverwriteDoesNot) {
    PreferenceStore store(path());
    AppSettingsNotifier notifier(store, "xx");
    store.flush();
    // Removing the file does not empty the store: its contents stay in memory and are written
    // whole, which is why translation_languages turns up again in the last dump.
    QFile::remove(path());
    QSignalSpy changed(&notifier, &StateNotifierBase::changed);

    notifier.set(&AppSettings::hasCompletedOnboarding, false);
    store.flush();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(path()));

    notifier.overwrite(&AppSettings::hasCompletedOnboarding, false);
    store.flush();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(readFile()["has_completed_onboarding"], false);

    // A field kept under two keys writes both, in table order.
    notifier.set(&AppSettings::paletteSize, PaletteSize{700, 460});
    store.flush();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(readFile().dump(), R"({"translation_languages":[],"has_completed_onboarding":false,)"
                                 R"("palette_window_width":700.0,"palette_window_height":460.0})");
}

// Each side has a lower bound, 420 for the width and 320 for the height, applied before the
// comparison with the current size.
TEST_F(SettingsProviderTest, PaletteSizeIsClampedAndComparedAfterClamping) {
    PreferenceStore store(path());
    AppSettingsNotifier notifier(store, "xx");
    notifier.setPaletteSize({300, 200});
    EXPECT_EQ(notifier.value().paletteSize, (PaletteSize{420, 320}));
    store.flush();
    EXPECT_EQ(readFile()["palette_window_width"], 420.0);
    EXPECT_TRUE(readFile()["palette_window_height"].is_number_float());
    EXPECT_EQ(readFile()["palette_window_height"], 320.0);

    QFile::remove(path());
    QSignalSpy changed(&notifier, &StateNotifierBase::changed);
    // 410 and 310 are raised to 420 and 320, the size already held, so this counts as no change.
    notifier.setPaletteSize({410, 310});
    store.flush();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(path()));

    notifier.setPaletteSize({1920, 310}); // no upper bound
    EXPECT_EQ(notifier.value().paletteSize, (PaletteSize{1920, 320}));
}

TEST_F(SettingsProviderTest, ClearingRemovesTheKeys) {
    {
        PreferenceStore store(path());
        AppSettingsNotifier notifier(store, "xx");
        notifier.setHotkey(HotkeyChord::defaultChord());
        notifier.setModelTierOverride(ModelTier::light);
        // Resetting leaves the hotkey unset; it does not put the default chord in.
        notifier.resetHotkey();
        notifier.setModelTierOverride(std::nullopt);
        EXPECT_EQ(notifier.value().hotkey, std::nullopt);
        EXPECT_EQ(notifier.value().modelTierOverride, std::nullopt);
    }
    const Json file = readFile();
    EXPECT_FALSE(file.contains("global_hotkey"));
    EXPECT_FALSE(file.contains("model_tier_override"));
    PreferenceStore store(path());
    const AppSettings reread = AppSettingsNotifier(store, "xx").value();
    EXPECT_EQ(reread.hotkey, std::nullopt);
    EXPECT_EQ(reread.modelTierOverride, std::nullopt);
}

TEST_F(SettingsProviderTest, PromptCountCountsFromMemoryNotFromTheStore) {
    PreferenceStore store(path());
    AppSettingsNotifier notifier(store, "xx");
    notifier.recordLaunchAtLoginPrompt();
    store.setInt("launch_at_login_prompt_count", 10); // someone else's write
    // Adds one to the 1 held in memory, giving 2; the 10 in the store is overwritten, not turned
    // into 11.
    notifier.recordLaunchAtLoginPrompt();
    EXPECT_EQ(notifier.value().launchAtLoginPromptCount, 2);
    EXPECT_EQ(store.getInt("launch_at_login_prompt_count"), 2);
}

TEST_F(SettingsProviderTest, FailedWriteKeepsTheNewValueInMemory) {
    // A regular file where the store needs a directory makes writing below it fail, whatever the
    // user's permissions.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferenceStore store(dir.filePath("blocker/preferences.json"));
    AppSettingsNotifier notifier(store, "xx");
    QSignalSpy failures(&store, &PreferenceStore::writeFailed);
    notifier.setVimModeEnabled(true);
    store.flush();
    EXPECT_GE(failures.count(), 1);
    // A setter does not roll back: memory holds the new value although the disk refused it.
    EXPECT_TRUE(notifier.value().vimModeEnabled);
}

// Repeats and entries that are not strings are dropped on reading, and the order of the rest is
// kept. A key of the wrong type, null included, still counts as stored and reads as an empty list.
TEST_F(SettingsProviderTest, StoredTranslationListIsReadTolerantlyAndNeverRewritten) {
    const struct {
        const char* file;
        QStringList expected;
    } cases[] = {
        {R"({"translation_languages": ["fr", 3, null, "fr", {"x": 1}, "ja"]})", {"fr", "ja"}},
        {R"({"translation_languages": "fr"})", {}},
        {R"({"translation_languages": null})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file);
        const Json before = Json::parse(c.file);
        PreferenceStore store(path());
        AppSettingsNotifier notifier(store, "de"); // the locale's language does not replace a stored list
        EXPECT_EQ(notifier.value().translationLanguages, c.expected);
        store.flush();
        EXPECT_EQ(readFile(), before);
    }
}
