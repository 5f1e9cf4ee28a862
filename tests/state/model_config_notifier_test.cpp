/*
 * Checks how the model configuration is held in memory and kept as JSON text under one preference
 * key. The notifier reads that text when it is built and falls back to the default configuration
 * if the text cannot be used, writing nothing until a change is made. A change is published to
 * listeners first and stored afterwards. Tests that need earlier contents write them with
 * storeText() before opening the store they examine.
 */
#include "state/model_config_notifier.h"

#include "core/preferences/preference_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ModelConfigNotifierTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    // Writes a preference file holding `stored` under the configuration key.
    void storeText(const QString& stored) {
        // A store of its own, flushed and destroyed on return, so the one a test opens next reads
        // the text from disk.
        PreferenceStore store(path());
        store.setString(ModelConfigNotifier::kPreferenceKey, stored);
        store.flush();
    }

    QTemporaryDir dir;
};

TEST_F(ModelConfigNotifierTest, StartsWithTheDefaultWhenNothingIsStored) {
    PreferenceStore store(path());
    ModelConfigNotifier notifier(store);
    EXPECT_EQ(notifier.value(), ModelConfig::forProvider());
    EXPECT_EQ(notifier.value().modelFor(ModelTier::standard), QStringLiteral("gemini-3.5-flash"));
    EXPECT_EQ(notifier.value().effectiveBaseUrl(), std::nullopt);
    // Falling back to the default does not store it.
    EXPECT_FALSE(store.contains(ModelConfigNotifier::kPreferenceKey));
}

TEST_F(ModelConfigNotifierTest, SetConfigPublishesFirstThenStoresTheExactText) {
    const ModelConfig next = ModelConfig::forProvider()
                                 .withProvider(AiProvider::lmstudio)
                                 .withModel(ModelTier::standard, QStringLiteral("qwen3-8b"))
                                 .withBaseUrl(QStringLiteral("http://127.0.0.1:4321/v1"));
    {
        PreferenceStore store(path());
        ModelConfigNotifier notifier(store);
        int notifications = 0;
        // The lambda runs inside setConfig(), so its checks see the moment between publishing and
        // storing.
        QObject::connect(&notifier, &StateNotifierBase::changed, [&] {
            ++notifications;
            EXPECT_EQ(notifier.value(), next);
            EXPECT_FALSE(store.contains(ModelConfigNotifier::kPreferenceKey)); // not written yet
        });
        notifier.setConfig(next);
        // Also proves that the checks in the lambda ran at all.
        EXPECT_EQ(notifications, 1);
        // Switching the provider keeps gemini's entry, and lmstudio's entry lists just the tier
        // that was set.
        EXPECT_EQ(store.getString(ModelConfigNotifier::kPreferenceKey),
                  QStringLiteral(R"({"activeProvider":"lmstudio","providers":{"gemini":{"tierModels":{"light":)"
                                 R"("gemini-3.1-flash-lite","standard":"gemini-3.5-flash","advanced":)"
                                 R"("gemini-3.1-pro-preview"},"baseUrl":null},"lmstudio":{"tierModels":{"standard":)"
                                 R"("qwen3-8b"},"baseUrl":"http://127.0.0.1:4321/v1"}},"group":"textVision"})"));
        store.flush();
    }
    // A later run reads it back from the file.
    PreferenceStore reopened(path());
    ModelConfigNotifier notifier(reopened);
    EXPECT_EQ(notifier.value(), next);
    EXPECT_EQ(notifier.value().modelFor(ModelTier::standard), QStringLiteral("qwen3-8b"));
    EXPECT_EQ(notifier.value().effectiveBaseUrl(), QStringLiteral("http://127.0.0.1:4321/v1"));
}

TEST_F(ModelConfigNotifierTest, DefaultConfigurationIsStoredInTheDocumentedShape) {
    PreferenceStore store(path());
    ModelConfigNotifier notifier(store);
    // The value equals the one already in memory, yet it is written: setConfig() does not skip it.
    notifier.setConfig(ModelConfig::forProvider());
    EXPECT_EQ(store.getString(ModelConfigNotifier::kPreferenceKey),
              QStringLiteral(R"({"activeProvider":"gemini","providers":{"gemini":{"tierModels":{"light":)"
                             R"("gemini-3.1-flash-lite","standard":"gemini-3.5-flash","advanced":)"
                             R"("gemini-3.1-pro-preview"},"baseUrl":null}},"group":"textVision"})"));
}

// The older form has a single provider with its tiers at the top level. The unknown tier "fast" is
// ignored, and "advanced", which the text leaves out, gets the provider's default model.
TEST_F(ModelConfigNotifierTest, OlderStoredFormIsConverted) {
    storeText(QStringLiteral(R"({"provider":"openai","tierModels":{"light":"gpt-4.1-mini","fast":"x"}})"));
    PreferenceStore store(path());
    ModelConfigNotifier notifier(store);
    EXPECT_EQ(notifier.value().activeProvider(), AiProvider::openai);
    EXPECT_EQ(notifier.value().modelFor(ModelTier::light), QStringLiteral("gpt-4.1-mini"));
    EXPECT_EQ(notifier.value().modelFor(ModelTier::advanced), QStringLiteral("gpt-4.1"));
    EXPECT_EQ(notifier.value().group(), ModelTierGroup::textVision);

    // This provider name is not a known one, so the conversion gives way to the default, gemini.
    storeText(QStringLiteral(R"({"provider":"mistral","tierModels":{}})"));
    PreferenceStore second(path());
    EXPECT_EQ(ModelConfigNotifier(second).value().activeProvider(), AiProvider::gemini);
}

TEST_F(ModelConfigNotifierTest, UnreadableStoredTextLeavesTheDefaultUntilTheNextSave) {
    // Valid JSON can still be refused: an unknown provider, a model given as a number, or an array
    // instead of an object.
    const QString broken[] = {
        QStringLiteral(R"({"activeProvider":"mistral","providers":{}})"),
        QStringLiteral(R"({"activeProvider":"openai","providers":{"openai":{"tierModels":{"light":1}}}})"),
        QStringLiteral("{not json"),
        QStringLiteral("[]"),
    };
    for (const QString& text : broken) {
        SCOPED_TRACE(text.toStdString());
        storeText(text);
        PreferenceStore store(path());
        ModelConfigNotifier notifier(store);
        EXPECT_EQ(notifier.value(), ModelConfig::forProvider());
        EXPECT_EQ(store.getString(ModelConfigNotifier::kPreferenceKey), text); // left alone until a save

        // The first save replaces the broken text with a form that parses again.
        notifier.setConfig(notifier.value().withProvider(AiProvider::anthropic));
        EXPECT_EQ(
            ModelConfig::parseText(*store.getString(ModelConfigNotifier::kPreferenceKey)).value().activeProvider(),
            AiProvider::anthropic);
    }
}

TEST_F(ModelConfigNotifierTest, BadTypedBaseUrlIsReportedAndChangesNothing) {
    PreferenceStore store(path());
    ModelConfigNotifier notifier(store);
    notifier.setConfig(notifier.value().withProvider(AiProvider::ollama));
    // Taken after the provider was switched, so the comparison below shows the effect of
    // setBaseUrl() alone.
    const QString storedBefore = *store.getString(ModelConfigNotifier::kPreferenceKey);

    // A refused address comes back as an error text and touches neither memory nor store.
    const Result<ModelConfig> bad = notifier.setBaseUrl(QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(bad.isOk());
    EXPECT_FALSE(bad.error().isEmpty());
    EXPECT_EQ(notifier.value().effectiveBaseUrl(), aiProviderDefaultBaseUrl(AiProvider::ollama));
    EXPECT_EQ(store.getString(ModelConfigNotifier::kPreferenceKey), storedBefore);

    // Surrounding spaces are trimmed, so the address is held and stored without them.
    const Result<ModelConfig> good = notifier.setBaseUrl(QStringLiteral(" http://10.0.0.2:11434 "));
    ASSERT_TRUE(good.isOk());
    EXPECT_EQ(notifier.value().effectiveBaseUrl(), QStringLiteral("http://10.0.0.2:11434"));
    EXPECT_TRUE(
        store.getString(ModelConfigNotifier::kPreferenceKey)->contains("\"baseUrl\":\"http://10.0.0.2:11434\""));
}

} // namespace
