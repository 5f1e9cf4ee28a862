/*
 * Pins the defaults of the settings record, its copy-with-change method, the table of rows that
 * ties storage keys to fields, and the conversions between enums and their stored names or
 * indexes. The record is treated as a value: with returns a changed copy, and whole records are
 * compared for equality. Values that cannot be recognised when read back fall to a default instead
 * of failing.
 */
#include "core/models/app_settings.h"

#include <gtest/gtest.h>
#include <type_traits>

// A default-constructed record stands for a user who has changed nothing, so altering a default
// here changes what such a user gets. The unset optionals are distinct from a chosen value.
TEST(AppSettingsTest, DefaultsOfAnEmptyRecord) {
    const AppSettings settings;
    EXPECT_TRUE(settings.autoPasteEnabled);
    EXPECT_EQ(settings.themeMode, ThemeMode::system);
    EXPECT_TRUE(settings.translationLanguages.isEmpty());
    EXPECT_EQ(settings.hotkey, std::nullopt);
    EXPECT_FALSE(settings.hasCompletedOnboarding);
    EXPECT_EQ(settings.launchAtLoginPromptCount, 0);
    EXPECT_FALSE(settings.launchAtLoginPromptDismissed);
    EXPECT_EQ(settings.paletteSize, (PaletteSize{550, 450}));
    EXPECT_EQ(settings.palettePosition, PalettePosition::center);
    EXPECT_EQ(settings.palettePreviewHeight, 160);
    EXPECT_TRUE(settings.autoUpdateCheckEnabled);
    EXPECT_EQ(settings.skippedUpdateVersion, std::nullopt);
    EXPECT_FALSE(settings.vimModeEnabled);
    EXPECT_EQ(settings.modelTierOverride, std::nullopt);
    EXPECT_FALSE(settings.xwaylandNoticeShown);
}

TEST(AppSettingsTest, WithReplacesOnlyTheGivenField) {
    const AppSettings base;
    // Each call returns a new record, so calls can be chained and the base stays as it was.
    const AppSettings changed =
        base.with(&AppSettings::themeMode, ThemeMode::dark).with(&AppSettings::paletteSize, PaletteSize{600, 500});
    EXPECT_EQ(changed.themeMode, ThemeMode::dark);
    EXPECT_EQ(changed.paletteSize, (PaletteSize{600, 500}));
    // The expected record is built by plain assignment, so comparing whole records also shows that
    // no other compared field moved.
    AppSettings expected = base;
    expected.themeMode = ThemeMode::dark;
    expected.paletteSize = {600, 500};
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(base.with(&AppSettings::vimModeEnabled, base.vimModeEnabled), base);
    EXPECT_NE(changed, base);
}

TEST(AppSettingsTest, OptionalFieldsAreClearedWithNone) {
    const HotkeyChord chord = HotkeyChord::defaultChord();
    const AppSettings withBoth =
        AppSettings().with(&AppSettings::hotkey, chord).with(&AppSettings::modelTierOverride, ModelTier::light);
    EXPECT_EQ(withBoth.hotkey, chord);
    EXPECT_EQ(withBoth.modelTierOverride, ModelTier::light);

    // An empty optional is a value to be set like any other, not a sign for "leave unchanged".
    // After both fields are cleared the record equals a fresh one again.
    const AppSettings cleared =
        withBoth.with(&AppSettings::hotkey, std::nullopt).with(&AppSettings::modelTierOverride, std::nullopt);
    EXPECT_EQ(cleared.hotkey, std::nullopt);
    EXPECT_EQ(cleared.modelTierOverride, std::nullopt);
    EXPECT_EQ(cleared, AppSettings());
}

TEST(AppSettingsTest, SkippedVersionIsReplacedAndKeptByOtherChanges) {
    const AppSettings skipped = AppSettings().with(&AppSettings::skippedUpdateVersion, QStringLiteral("1.2.0"));
    EXPECT_EQ(skipped.skippedUpdateVersion, "1.2.0");
    // Changing an unrelated field must carry the skipped version along.
    EXPECT_EQ(skipped.with(&AppSettings::vimModeEnabled, true).skippedUpdateVersion, "1.2.0");
    EXPECT_EQ(skipped.with(&AppSettings::skippedUpdateVersion, QStringLiteral("1.3.0")).skippedUpdateVersion, "1.3.0");
}

TEST(AppSettingsTest, RowsHaveDistinctKeysAndReachTheirFields) {
    QStringList keys;
    AppSettings settings;
    // The callback is a generic lambda because the rows have different types, one per kind of
    // field. Keys must be unique, otherwise two settings would share one stored value.
    forEachAppSettingRow([&](const auto& row) {
        const QString key = QString::fromLatin1(row.key);
        EXPECT_FALSE(keys.contains(key)) << row.key;
        EXPECT_FALSE(key.isEmpty());
        keys.append(key);
        EXPECT_TRUE(row.stores(row.field)) << row.key;
    });
    // The palette size is kept under two keys that reach its two dimensions.
    int sizeRows = 0;
    forEachAppSettingRow([&](const auto& row) {
        // The check has to happen at compile time: assigning a number through a row only compiles
        // where the row leads to a numeric value, and the branch not taken is discarded for the
        // other row types. The const qualifier is stripped because decltype gives the member's
        // type as declared.
        if constexpr (std::is_same_v<std::remove_cv_t<decltype(row.field)>, PaletteSize AppSettings::*>) {
            EXPECT_TRUE(row.stores(&AppSettings::paletteSize));
            ++sizeRows;
            // The first size row writes 1001 and the second 1002. Reading back {1001, 1002} shows
            // that each row reaches its own dimension and in which order.
            row.in(settings) = 1000 + sizeRows;
        } else {
            EXPECT_FALSE(row.stores(&AppSettings::paletteSize));
        }
    });
    EXPECT_EQ(sizeRows, 2);
    EXPECT_EQ(settings.paletteSize, (PaletteSize{1001, 1002}));
    EXPECT_FALSE(std::get<0>(kAppSettingRows).stores(&AppSettings::vimModeEnabled));
}

TEST(AppSettingsTest, PalettePositionNamesLabelsAndOrder) {
    struct Case {
        PalettePosition position;
        const char* name;
        const char* label;
    };
    const Case cases[] = {
        {PalettePosition::center, "center", "Center"},
        {PalettePosition::top, "top", "Top"},
        {PalettePosition::bottom, "bottom", "Bottom"},
        {PalettePosition::topLeft, "topLeft", "Top left"},
        {PalettePosition::topRight, "topRight", "Top right"},
        {PalettePosition::bottomLeft, "bottomLeft", "Bottom left"},
        {PalettePosition::bottomRight, "bottomRight", "Bottom right"},
    };
    // This must stop the test on a mismatch, because the loop below indexes both arrays with the
    // same counter.
    ASSERT_EQ(std::size(kAllPalettePositions), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(kAllPalettePositions[i], c.position);
        EXPECT_EQ(palettePositionName(c.position), c.name);
        EXPECT_EQ(palettePositionLabel(c.position), c.label);
        EXPECT_EQ(palettePositionFromName(QString::fromLatin1(c.name)), c.position);
    }
}

// Names are matched exactly: "TopLeft" and " top" differ from valid names only in case or a space,
// yet they give the centre, as does a missing name.
TEST(AppSettingsTest, UnknownPositionNamesFallBackToCenter) {
    for (const char* name : {"middle", "TopLeft", "top_left", " top", ""})
        EXPECT_EQ(palettePositionFromName(QString::fromLatin1(name)), PalettePosition::center) << name;
    EXPECT_EQ(palettePositionFromName(std::nullopt), PalettePosition::center);
}

TEST(AppSettingsTest, ThemeModeIndexes) {
    EXPECT_EQ(themeModeIndex(ThemeMode::system), 0);
    EXPECT_EQ(themeModeIndex(ThemeMode::light), 1);
    EXPECT_EQ(themeModeIndex(ThemeMode::dark), 2);
    // The indexes 0 to 2 map back to their modes. Values outside that range, on either side, give
    // the system mode, so an odd stored number still yields a usable theme.
    const std::pair<qint64, ThemeMode> cases[] = {{0, ThemeMode::system},
                                                  {1, ThemeMode::light},
                                                  {2, ThemeMode::dark},
                                                  {3, ThemeMode::system},
                                                  {-1, ThemeMode::system}};
    for (const auto& [index, mode] : cases)
        EXPECT_EQ(themeModeFromIndex(index), mode) << index;
}
