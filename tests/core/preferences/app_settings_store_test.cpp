/*
 * Checks how AppSettingsStore maps an AppSettings value onto keys of a PreferenceStore and back.
 * The fixture supplies a temporary folder and a sample value that differs from the defaults; tests
 * save fields of it through one store, then look at the JSON file or load it through a second
 * store. Nothing here calls flush, so a test that reads the file first lets the writing store go
 * out of scope, whose destructor writes what is pending.
 */
#include "core/preferences/app_settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

class AppSettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QString::fromLocal8Bit(qgetenv("TANDRY_TEST_PROFILE")) + QStringLiteral("/settings-XXXXXX")};
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    // Gives JSON null when the file cannot be opened and a discarded value when it does not parse,
    // as exceptions are switched off, so a bad file shows up as a failed expectation.
    Json readFile() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return Json::parse(file.readAll().toStdString(), nullptr, false);
    }

    // Every field away from its default.
    static AppSettings changedSettings() {
        AppSettings s;
        s.autoPasteEnabled = false;
        s.themeMode = ThemeMode::light;
        s.translationLanguages = {QStringLiteral("ko"), QStringLiteral("en")};
        s.hotkey = HotkeyChord{"h", KeyboardKey::physical(0x0007000e), QList<HotkeyModifier>{HotkeyModifier::alt},
                               HotkeyScope::system};
        s.hasCompletedOnboarding = true;
        s.launchAtLoginPromptCount = 4;
        s.launchAtLoginPromptDismissed = true;
        // One side is fractional and one whole, so the tests also see a whole number stored as a
        // double, 512.0 and not 512.
        s.paletteSize = {640.5, 512};
        s.palettePosition = PalettePosition::bottomLeft;
        s.palettePreviewHeight = 72;
        s.autoUpdateCheckEnabled = false;
        s.skippedUpdateVersion = QStringLiteral("4.0.2");
        s.vimModeEnabled = true;
        s.modelTierOverride = ModelTier::advanced;
        s.xwaylandNoticeShown = true;
        s.portalRestoreToken = QStringLiteral("b3c1e2");
        return s;
    }
};

} // namespace

TEST_F(AppSettingsStoreTest, AnEmptyStoreLoadsTheDefaults) {
    PreferenceStore store(path());
    EXPECT_EQ(AppSettingsStore::load(store), AppSettings());
}

TEST_F(AppSettingsStoreTest, EveryRowRoundTripsThroughTheFile) {
    const AppSettings changed = changedSettings();
    const AppSettings defaults;
    {
        PreferenceStore store(path());
        forEachAppSettingRow([&](const auto& row) {
            // A row the sample above leaves at its default would round-trip unseen.
            EXPECT_FALSE(row.in(changed) == row.in(defaults)) << row.key;
            AppSettingsStore::saveField(store, changed, row.field);
        });
    }
    const Json file = readFile();
    // Names the key that is missing; the comparison of whole settings below would only show that
    // something differs.
    forEachAppSettingRow([&](const auto& row) { EXPECT_TRUE(file.contains(row.key)) << row.key; });
    PreferenceStore again(path());
    EXPECT_EQ(AppSettingsStore::load(again), changed);
}

TEST_F(AppSettingsStoreTest, SavingAFieldWritesOnlyItsKeys) {
    const AppSettings changed = changedSettings();
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> save;
        Json expected;
    };
    const Case cases[] = {
        {"palette size",
         [&](PreferenceStore& store) { AppSettingsStore::saveField(store, changed, &AppSettings::paletteSize); },
         Json{{"palette_window_width", 640.5}, {"palette_window_height", 512.0}}},
        {"theme", [&](PreferenceStore& store) { AppSettingsStore::saveField(store, changed, &AppSettings::themeMode); },
         Json{{"theme_mode", 1}}},
        {"position",
         [&](PreferenceStore& store) { AppSettingsStore::saveField(store, changed, &AppSettings::palettePosition); },
         Json{{"palette_window_position", "bottomLeft"}}},
        {"tier",
         [&](PreferenceStore& store) { AppSettingsStore::saveField(store, changed, &AppSettings::modelTierOverride); },
         Json{{"model_tier_override", "advanced"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a store would load the keys saved by the previous case and write them out
        // again with its own.
        QFile::remove(path());
        {
            PreferenceStore store(path());
            c.save(store);
        }
        const Json file = readFile();
        // Compares text because the JSON values 512 and 512.0 count as equal, while their dumps
        // differ; the order of the keys counts too.
        EXPECT_EQ(file.dump(), c.expected.dump());
    }
}

TEST_F(AppSettingsStoreTest, AnOptionalHoldingNoneRemovesItsKey) {
    PreferenceStore store(path());
    const AppSettings changed = changedSettings();
    AppSettingsStore::saveField(store, changed, &AppSettings::skippedUpdateVersion);
    AppSettingsStore::saveField(store, changed, &AppSettings::hotkey);
    EXPECT_TRUE(AppSettingsStore::isStored(store, &AppSettings::skippedUpdateVersion));
    EXPECT_TRUE(AppSettingsStore::isStored(store, &AppSettings::hotkey));
    const AppSettings cleared = changed.with(&AppSettings::hotkey, std::nullopt);
    AppSettingsStore::saveField(store, cleared, &AppSettings::hotkey);
    EXPECT_FALSE(store.contains(QStringLiteral("global_hotkey")));
    EXPECT_FALSE(AppSettingsStore::isStored(store, &AppSettings::hotkey));
    // Clearing one optional leaves the key of the other in place.
    EXPECT_EQ(store.getString(QStringLiteral("skipped_update_version")), QStringLiteral("4.0.2"));
    // The sample holds true here, but this field was never saved: isStored answers for the store
    // and not for the value.
    EXPECT_FALSE(AppSettingsStore::isStored(store, &AppSettings::vimModeEnabled));
}
