/*
 * Runs the application state over a temporary directory and checks that its holders work as one.
 * Languages and presets held in the preferences turn up in the transform catalogue, which lists
 * the built-ins, then the custom presets, then one translation per favourite language. Tests with
 * handwritten preferences must put the file in place and close it before the state is built.
 */
#include "ai/keys/api_key_store.h"
#include "core/preferences/preference_store.h"
#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/custom_presets_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "support/test_app_state.h"
#include "transforms/transform_registry.h"
#include "updates/update_config.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixes the system language and the release address, on which expected values in the first test
// depend, so the results do not vary with the machine.
AppState::Options optionsIn(const QTemporaryDir& dir) {
    return testAppStateOptions(
        dir, {.systemLanguageCode = QStringLiteral("ja"), .releaseOrigin = QStringLiteral("http://127.0.0.1:9")});
}

} // namespace

TEST(AppState, HoldersAreCreatedOnceAndShareOneStore) {
    QTemporaryDir dir;
    AppState state(optionsIn(dir));
    // Addresses are compared to show that repeated calls give the same object, not merely an equal
    // one.
    EXPECT_EQ(&state.preferences(), &state.preferences());
    EXPECT_EQ(&state.allTransforms(), &state.allTransforms());
    EXPECT_EQ(state.appSettings().value().translationLanguages, QStringList{QStringLiteral("ja")});
    EXPECT_EQ(state.updateConfig().latestJsonUrl(), QStringLiteral("http://127.0.0.1:9/tandry-text/latest.json"));
    EXPECT_EQ(state.appMode().value(), AppMode::fullWindow);

    // A preset added through the state shows in the catalogue it hands out.
    state.customPresets().add(QStringLiteral("Shout"), QStringLiteral("Make it loud"), std::nullopt,
                              ModelTier::standard);
    // The built-ins, plus one translation for ja and one entry for the new preset.
    EXPECT_EQ(state.allTransforms().value().size(), state.transformRegistry().all().size() + 1 + 1);
}

TEST(AppState, HandWrittenPreferencesAreReadBackExactly) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({
  "auto_paste_enabled": false,
  "translation_languages": ["de", "zh-Hans"],
  "pinned_transform_ids": ["dev.json_format", "case.upper"],
  "palette_window_position": "topRight",
  "model_tier_override": "advanced",
  "custom_presets": "[{\"id\":\"custom.preset.7\",\"name\":\"Glossary\",\"instruction\":\"Use our terms\",\"tier\":\"light\",\"referenceFile\":\"/tmp/g.md\"}]"
})");
    // Closing flushes what QFile has buffered; without it the state could find an incomplete file.
    file.close();
    AppState state(optionsIn(dir));
    const AppSettings& settings = state.appSettings().value();
    EXPECT_FALSE(settings.autoPasteEnabled);
    EXPECT_EQ(settings.translationLanguages, (QStringList{QStringLiteral("de"), QStringLiteral("zh-Hans")}));
    EXPECT_EQ(settings.palettePosition, PalettePosition::topRight);
    EXPECT_EQ(settings.modelTierOverride, ModelTier::advanced);
    EXPECT_EQ(state.pinnedTransforms().value(),
              (QStringList{QStringLiteral("dev.json_format"), QStringLiteral("case.upper")}));
    ASSERT_EQ(state.customPresets().value().size(), 1);
    EXPECT_EQ(state.customPresets().value()[0].referenceFile, QStringLiteral("/tmp/g.md"));
    EXPECT_EQ(state.paletteTransforms().value().pinnedCount, 2);
    const QList<TransformDefinition>& all = state.allTransforms().value();
    const qsizetype builtIns = state.transformRegistry().all().size();
    // One preset and two favourites follow the built-ins: the preset sits at builtIns,
    // translate.de at builtIns + 1 and translate.zh-Hans at builtIns + 2.
    ASSERT_EQ(all.size(), builtIns + 1 + 2);
    EXPECT_EQ(all[builtIns].id, QStringLiteral("custom.preset.7"));
    EXPECT_EQ(all[builtIns + 2].id, QStringLiteral("translate.zh-Hans"));
}

// Catalogue ids must be unique, or a lookup by id would find one transform and hide the other. A
// preset that claims a built-in id or a translation id is given a numeric suffix on loading, even
// when the language, like German here, is not a favourite yet.
TEST(AppState, HandWrittenPresetsClaimingAGeneratedIdGetAFreshOneAndLeaveTheTransformAlone) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "translate.fr" is a favourite's transform now; "translate.de" would be
    // one as soon as German became a favourite.
    file.write(R"({
  "translation_languages": ["fr"],
  "custom_presets": "[{\"id\":\"translate.fr\",\"name\":\"Mine\",\"instruction\":\"x\"},{\"id\":\"translate.de\",\"name\":\"Other\",\"instruction\":\"y\"},{\"id\":\"case.upper\",\"name\":\"Third\",\"instruction\":\"z\"}]"
})");
    file.close();
    AppState state(optionsIn(dir));
    QStringList presetIds;
    for (const CustomPreset& preset : state.customPresets().value())
        presetIds << preset.id;
    EXPECT_EQ(presetIds, (QStringList{QStringLiteral("translate.fr.2"), QStringLiteral("translate.de.2"),
                                      QStringLiteral("case.upper.2")}));

    // Walks the current catalogue on each call, so it can be used again after the favourites
    // change; an unknown id gives an empty name.
    const auto nameOf = [&state](const QString& id) {
        for (const TransformDefinition& transform : state.allTransforms().value()) {
            if (transform.id == id)
                return transform.name;
        }
        return QString();
    };
    EXPECT_EQ(nameOf(QStringLiteral("translate.fr")), QStringLiteral("Translate to French"));
    EXPECT_EQ(nameOf(QStringLiteral("translate.fr.2")), QStringLiteral("Custom: Mine"));
    EXPECT_EQ(nameOf(QStringLiteral("translate.de.2")), QStringLiteral("Custom: Other"));

    // German becomes a favourite while the program runs: both stay reachable.
    state.appSettings().setTranslationLanguages({QStringLiteral("fr"), QStringLiteral("de")});
    // translate.de was unused until now; had the preset kept it, two entries would share the id
    // from here on.
    EXPECT_EQ(nameOf(QStringLiteral("translate.de")), QStringLiteral("Translate to German"));
    EXPECT_EQ(nameOf(QStringLiteral("translate.de.2")), QStringLiteral("Custom: Other"));
}
