#include "core/models/app_settings.h"

#include <gtest/gtest.h>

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

TEST(AppSettingsTest, CopyWithReplacesOnlyGivenFields) {
    const AppSettings base;
    const AppSettings changed = base.copyWith({.themeMode = ThemeMode::dark, .paletteSize = PaletteSize{600, 500}});
    EXPECT_EQ(changed.themeMode, ThemeMode::dark);
    EXPECT_EQ(changed.paletteSize, (PaletteSize{600, 500}));
    AppSettings expected = base;
    expected.themeMode = ThemeMode::dark;
    expected.paletteSize = {600, 500};
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(base.copyWith({}), base);
}

TEST(AppSettingsTest, ClearFlagsWinOverGivenValues) {
    const HotkeyChord chord = HotkeyChord::defaultChord();
    const AppSettings withBoth = AppSettings().copyWith({.hotkey = chord, .modelTierOverride = ModelTier::light});
    EXPECT_EQ(withBoth.hotkey, chord);
    EXPECT_EQ(withBoth.modelTierOverride, ModelTier::light);

    const AppSettings cleared = withBoth.copyWith({.hotkey = chord,
                                                   .clearHotkey = true,
                                                   .modelTierOverride = ModelTier::advanced,
                                                   .clearModelTierOverride = true});
    EXPECT_EQ(cleared.hotkey, std::nullopt);
    EXPECT_EQ(cleared.modelTierOverride, std::nullopt);
}

TEST(AppSettingsTest, SkippedVersionIsReplacedButNeverCleared) {
    const AppSettings skipped = AppSettings().copyWith({.skippedUpdateVersion = QStringLiteral("1.2.0")});
    EXPECT_EQ(skipped.skippedUpdateVersion, "1.2.0");
    EXPECT_EQ(skipped.copyWith({}).skippedUpdateVersion, "1.2.0");
    EXPECT_EQ(skipped.copyWith({.skippedUpdateVersion = QStringLiteral("1.3.0")}).skippedUpdateVersion, "1.3.0");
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
    ASSERT_EQ(std::size(kAllPalettePositions), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(kAllPalettePositions[i], c.position);
        EXPECT_EQ(palettePositionName(c.position), c.name);
        EXPECT_EQ(palettePositionLabel(c.position), c.label);
        EXPECT_EQ(palettePositionFromName(QString::fromLatin1(c.name)), c.position);
    }
}

TEST(AppSettingsTest, UnknownPositionNamesFallBackToCenter) {
    for (const char* name : {"middle", "TopLeft", "top_left", " top", ""})
        EXPECT_EQ(palettePositionFromName(QString::fromLatin1(name)), PalettePosition::center) << name;
    EXPECT_EQ(palettePositionFromName(std::nullopt), PalettePosition::center);
}

TEST(AppSettingsTest, ThemeModeIndexes) {
    EXPECT_EQ(themeModeIndex(ThemeMode::system), 0);
    EXPECT_EQ(themeModeIndex(ThemeMode::light), 1);
    EXPECT_EQ(themeModeIndex(ThemeMode::dark), 2);
    const std::pair<qint64, ThemeMode> cases[] = {{0, ThemeMode::system},
                                                  {1, ThemeMode::light},
                                                  {2, ThemeMode::dark},
                                                  {3, ThemeMode::system},
                                                  {-1, ThemeMode::system}};
    for (const auto& [index, mode] : cases)
        EXPECT_EQ(themeModeFromIndex(index), mode) << index;
}
