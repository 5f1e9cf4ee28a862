/*
 * Exercises the stored choice of AI provider, tier models, base address and model group, together
 * with its JSON form. The with… methods return a changed configuration, so the tests chain them or
 * assign the result back. A model lookup takes the active provider's stored choice first and falls
 * back to the catalogue for the current group. Reading JSON follows two paths: text with an
 * activeProvider key is checked strictly, and text without it is treated as the older form and
 * converted with defaults for what doesn't fit. Stored text is compared character by character, so
 * key order and explicit nulls are part of what is tested.
 */
#include "ai/model_config.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

// This is compared as exact text: keys stay in this order, there is no white space, and a missing
// override is written as null instead of being left out.
const QString kDefaultJson = QStringLiteral(
    R"({"activeProvider":"gemini","providers":{"gemini":{"tierModels":{"light":"gemini-3.1-flash-lite",)"
    R"("standard":"gemini-3.5-flash","advanced":"gemini-3.1-pro-preview"},"baseUrl":null}},"group":"textVision"})");

// A failed parse is recorded as a test failure and a default configuration is returned, so value()
// is never called on a failed result. gtest evaluates the streamed error text only when the
// expectation fails, which keeps error() from being read on a success.
ModelConfig parsed(const char* text) {
    Result<ModelConfig> result = ModelConfig::parseText(QString::fromUtf8(text));
    EXPECT_TRUE(result.isOk()) << result.error().toStdString();
    return result.isOk() ? result.value() : ModelConfig();
}

TEST(ModelConfigTest, DefaultConfigurationIsGeminiWithCatalogueModelsAndStoresExactly) {
    const ModelConfig config = ModelConfig::forProvider();
    EXPECT_EQ(config.activeProvider(), AiProvider::gemini);
    EXPECT_EQ(config.group(), ModelTierGroup::textVision);
    EXPECT_EQ(config.modelFor(ModelTier::standard), QStringLiteral("gemini-3.5-flash"));
    EXPECT_EQ(config.effectiveBaseUrl(), std::nullopt);
    EXPECT_EQ(config.baseUrlOverride(), std::nullopt);
    EXPECT_EQ(config.toJsonText(), kDefaultJson);
    // A default-constructed configuration has to equal the one forProvider() builds without
    // arguments.
    EXPECT_EQ(ModelConfig(), config);
}

TEST(ModelConfigTest, LocalProviderHasNoModelsButADefaultAddress) {
    const ModelConfig config = ModelConfig::forProvider().withProvider(AiProvider::ollama);
    EXPECT_EQ(config.activeProvider(), AiProvider::ollama);
    // Neither the new entry nor the catalogue has a model for ollama, so the lookup ends with
    // nothing.
    EXPECT_EQ(config.modelFor(ModelTier::light), std::nullopt);
    // The address comes from the provider's default while the override stays empty. That is why
    // the stored text below holds a null baseUrl and not the default address.
    EXPECT_EQ(config.effectiveBaseUrl(), aiProviderDefaultBaseUrl(AiProvider::ollama));
    EXPECT_EQ(config.baseUrlOverride(), std::nullopt);
    // The previous provider's settings stay; the new one is appended with empty defaults.
    EXPECT_EQ(config.toJsonText(),
              QStringLiteral(R"({"activeProvider":"ollama","providers":{"gemini":{"tierModels":{"light":)"
                             R"("gemini-3.1-flash-lite","standard":"gemini-3.5-flash","advanced":)"
                             R"("gemini-3.1-pro-preview"},"baseUrl":null},"ollama":{"tierModels":{},)"
                             R"("baseUrl":null}},"group":"textVision"})"));
}

TEST(ModelConfigTest, BaseUrlIsTrimmedAndBlankTextClearsTheOverride) {
    ModelConfig config = ModelConfig::forProvider().withProvider(AiProvider::ollama);
    config = config.withBaseUrl(QStringLiteral("  http://192.168.1.5:11434 \t"));
    EXPECT_EQ(config.baseUrlOverride(), QStringLiteral("http://192.168.1.5:11434"));
    EXPECT_EQ(config.effectiveBaseUrl(), QStringLiteral("http://192.168.1.5:11434"));
    // Text that trims to nothing is kept as no override, not as an empty address, so the
    // provider's default shows through again.
    config = config.withBaseUrl(QStringLiteral("   "));
    EXPECT_EQ(config.baseUrlOverride(), std::nullopt);
    EXPECT_EQ(config.effectiveBaseUrl(), aiProviderDefaultBaseUrl(AiProvider::ollama));
}

TEST(ModelConfigTest, SwitchingProvidersKeepsEachProvidersChoices) {
    ModelConfig config = ModelConfig::forProvider().withProvider(AiProvider::openai);
    config = config.withModel(ModelTier::light, QStringLiteral("my-light"));
    config = config.withProvider(AiProvider::anthropic);
    // No model was chosen for anthropic, so this is the catalogue's answer and not the my-light
    // entered for openai.
    EXPECT_EQ(config.modelFor(ModelTier::light), QStringLiteral("claude-haiku-4-5"));
    config = config.withProvider(AiProvider::openai);
    EXPECT_EQ(config.modelFor(ModelTier::light), QStringLiteral("my-light"));
    EXPECT_EQ(config.modelFor(ModelTier::advanced), QStringLiteral("gpt-4.1"));
    // The three entries are gemini from the start, then openai and anthropic. Returning to openai
    // reuses its entry and adds no fourth.
    EXPECT_EQ(config.providers().size(), 3);
}

TEST(ModelConfigTest, ClearingATierModelFallsBackToTheCatalogue) {
    ModelConfig config = ModelConfig::forProvider().withModel(ModelTier::standard, QStringLiteral("custom"));
    EXPECT_EQ(config.modelFor(ModelTier::standard), QStringLiteral("custom"));
    config = config.withModel(ModelTier::standard, std::nullopt);
    EXPECT_EQ(config.modelFor(ModelTier::standard), QStringLiteral("gemini-3.5-flash"));
    // The cleared tier keeps its place in the map and is stored as null.
    EXPECT_EQ(
        QString::fromStdString(config.toJson()["providers"]["gemini"]["tierModels"].dump()),
        QStringLiteral(R"({"light":"gemini-3.1-flash-lite","standard":null,"advanced":"gemini-3.1-pro-preview"})"));
}

TEST(ModelConfigTest, WithModelWritesAnEntryForAnAbsentActiveProvider) {
    // The provider map starts empty, so withModel has to create the entry for the active provider
    // before it can store the model.
    const ModelConfig config =
        ModelConfig(AiProvider::lmstudio, {}).withModel(ModelTier::advanced, QStringLiteral("qwen"));
    // This is an assertion because the next line dereferences the optional.
    ASSERT_TRUE(config.providerConfig(AiProvider::lmstudio).has_value());
    EXPECT_EQ(config.providerConfig(AiProvider::lmstudio)->tierModel(ModelTier::advanced), QStringLiteral("qwen"));
    EXPECT_EQ(config.modelFor(ModelTier::light), std::nullopt);
}

TEST(ModelConfigTest, OlderFormIsConvertedLeniently) {
    // Unknown tiers and values that are not text are dropped one at a time: turbo is no tier and 7
    // is no string, so only the light model survives.
    const ModelConfig config =
        parsed(R"({"provider":"openai","tierModels":{"light":"gpt-4.1-mini","turbo":"x","standard":7}})");
    EXPECT_EQ(config.activeProvider(), AiProvider::openai);
    EXPECT_EQ(config.group(), ModelTierGroup::textVision);
    EXPECT_EQ(config.modelFor(ModelTier::light), QStringLiteral("gpt-4.1-mini"));
    // The same name as above, but from another source: light was stored, while standard lost its
    // unusable value and falls back to the openai catalogue.
    EXPECT_EQ(config.modelFor(ModelTier::standard), QStringLiteral("gpt-4.1-mini"));
    EXPECT_EQ(config.modelFor(ModelTier::advanced), QStringLiteral("gpt-4.1"));
    EXPECT_EQ(config.toJsonText(),
              QStringLiteral(R"({"activeProvider":"openai","providers":{"openai":{"tierModels":{"light":)"
                             R"("gpt-4.1-mini"},"baseUrl":null}},"group":"textVision"})"));

    // None of these names a usable provider: one differs in case, one is a number and two have no
    // provider key. Conversion then yields gemini instead of an error.
    const char* fallbacks[] = {
        R"({"provider":"OpenAI","tierModels":{"light":"m"}})",
        R"({"provider":42})",
        R"({"tierModels":["light"]})",
        R"({})",
    };
    for (const char* text : fallbacks) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parsed(text).activeProvider(), AiProvider::gemini);
        // Standard is looked up because the first text supplies a light model, and only the
        // catalogue can answer for standard.
        EXPECT_EQ(parsed(text).modelFor(ModelTier::standard), QStringLiteral("gemini-3.5-flash"));
    }
}

TEST(ModelConfigTest, CurrentFormIsReadStrictly) {
    // Once activeProvider is present, even as null, nothing is repaired: an unknown name or a
    // wrong type at any of the depths tried here fails the whole text. Compare
    // {"activeProvider":null}, which is rejected, with {} in the test above, which becomes the
    // default. The last rows cover roots that are not objects, text that is cut off and empty
    // text.
    const char* rejected[] = {
        R"({"activeProvider":"nobody","providers":{}})",
        R"({"activeProvider":null})",
        R"({"activeProvider":3})",
        R"({"activeProvider":"openai","providers":{"nobody":{}}})",
        R"({"activeProvider":"openai","providers":[]})",
        R"({"activeProvider":"openai","providers":{"openai":"gpt"}})",
        R"({"activeProvider":"openai","providers":{"openai":{"tierModels":{"turbo":"x"}}}})",
        R"({"activeProvider":"openai","providers":{"openai":{"tierModels":{"light":5}}}})",
        R"({"activeProvider":"openai","providers":{"openai":{"tierModels":"x"}}})",
        R"({"activeProvider":"openai","providers":{"openai":{"baseUrl":false}}})",
        R"({"activeProvider":"openai","group":"video"})",
        R"({"activeProvider":"openai","group":1})",
        R"([])",
        R"("text")",
        R"({"activeProvider":"openai")",
        "",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ModelConfig::parseText(QString::fromUtf8(text)).isOk());
    }

    const ModelConfig minimal = parsed(R"({"activeProvider":"anthropic"})");
    // Omitted providers and group are accepted. The map stays empty after parsing, and the model
    // below is found through the catalogue without an entry being added.
    EXPECT_EQ(minimal, ModelConfig(AiProvider::anthropic, {}, ModelTierGroup::textVision));
    EXPECT_EQ(minimal.modelFor(ModelTier::advanced), QStringLiteral("claude-opus-4-8"));

    // A null group counts as absent and gives textVision, and a provider entry may leave out
    // tierModels.
    const ModelConfig sparse =
        parsed(R"({"activeProvider":"other","providers":{"other":{"baseUrl":"http://h:1/v1"}},"group":null})");
    EXPECT_EQ(sparse.effectiveBaseUrl(), QStringLiteral("http://h:1/v1"));
    EXPECT_TRUE(sparse.activeConfig().tierModels().isEmpty());
    EXPECT_EQ(sparse.group(), ModelTierGroup::textVision);
}

TEST(ModelConfigTest, StoredFormRoundTripsWithInsertionOrder) {
    // The order is chosen on purpose: other stands before gemini, and advanced before light. A map
    // that sorted its keys or moved the active provider to the front would not reproduce this
    // text.
    const char* text =
        R"({"activeProvider":"gemini","providers":{"other":{"tierModels":{"advanced":"big","light":null},)"
        R"("baseUrl":"https://llm.example/v1"},"gemini":{"tierModels":{},"baseUrl":null}},"group":"image"})";
    const ModelConfig config = parsed(text);
    EXPECT_EQ(config.toJsonText(), QString::fromUtf8(text));
    EXPECT_EQ(config.group(), ModelTierGroup::image);
    // The image group switches the catalogue the defaults come from.
    EXPECT_EQ(config.modelFor(ModelTier::advanced), QStringLiteral("gemini-3-pro-image"));
    // A stored model wins whatever the group, so other answers with big although the image group
    // is still set.
    EXPECT_EQ(config.withProvider(AiProvider::other).modelFor(ModelTier::advanced), QStringLiteral("big"));
}

TEST(ModelConfigTest, NonAsciiModelNamesSurviveTheStoredForm) {
    // The name mixes characters that JSON must escape, letters outside ASCII and an emoji that
    // takes two UTF-16 units in a QString, so both the escaping and the UTF-8 conversion are
    // covered.
    const ModelConfig config = ModelConfig::forProvider().withModel(ModelTier::light, QStringLiteral("modèle-\"ü\"-🚀"));
    Result<ModelConfig> back = ModelConfig::parseText(config.toJsonText());
    ASSERT_TRUE(back.isOk());
    EXPECT_EQ(back.value().modelFor(ModelTier::light), QStringLiteral("modèle-\"ü\"-🚀"));
}

TEST(ModelConfigTest, EqualityAndHashIgnoreMapOrder) {
    // Both hold the same two pairs in opposite order. The advanced tier is present without a
    // value, which matters for the comparison with a shorter map below.
    const ProviderConfig a({{ModelTier::light, QStringLiteral("x")}, {ModelTier::advanced, std::nullopt}});
    const ProviderConfig b({{ModelTier::advanced, std::nullopt}, {ModelTier::light, QStringLiteral("x")}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // A tier stored without a value is not the same as a missing tier, even though modelFor falls
    // back to the catalogue for both.
    EXPECT_NE(a, ProviderConfig({{ModelTier::light, QStringLiteral("x")}}));
    EXPECT_NE(a, a.withBaseUrlValue(QStringLiteral("http://x")));

    const ModelConfig first(AiProvider::openai, {{AiProvider::openai, a}, {AiProvider::gemini, b}});
    const ModelConfig second(AiProvider::openai, {{AiProvider::gemini, b}, {AiProvider::openai, a}});
    EXPECT_EQ(first, second);
    EXPECT_EQ(qHash(first), qHash(second));
    // Gemini already has an entry in the map, so this differs from first only in the active
    // provider.
    EXPECT_NE(first, second.withProvider(AiProvider::gemini));
    EXPECT_NE(first, ModelConfig(AiProvider::openai, {{AiProvider::openai, a}, {AiProvider::gemini, b}},
                                 ModelTierGroup::image));
    // A set merges two elements only when their hashes and their equality agree, so this checks
    // both together.
    EXPECT_EQ(QSet<ModelConfig>({first, second}).size(), 1);
}

TEST(ModelConfigTest, TextFormsNameEveryField) {
    const ProviderConfig config({{ModelTier::light, QStringLiteral("m")}}, QStringLiteral("http://h"));
    EXPECT_EQ(config.toString(), QStringLiteral("ProviderConfig(tierModels: {light: m}, baseUrl: http://h)"));
    // The provider's text form is nested unchanged inside the outer one, and the group shows its
    // default because none was passed.
    EXPECT_EQ(ModelConfig(AiProvider::other, {{AiProvider::other, config}}).toString(),
              QStringLiteral("ModelConfig(activeProvider: other, providers: {other: ProviderConfig(tierModels: "
                             "{light: m}, baseUrl: http://h)}, group: textVision)"));
}

TEST(ModelConfigTest, TypedBaseUrlsAreCheckedBeforeTheyAreKept) {
    const ModelConfig start = ModelConfig::forProvider().withProvider(AiProvider::other);
    // These fail for different reasons: a scheme other than http or https, no such scheme at all,
    // no host after the scheme, or a space inside the host name. withCheckedBaseUrl and
    // parseBaseUrl have to reject the same texts.
    const char* bad[] = {"ftp://files.example/v1", "localhost:11434",    "not a url", "http://", "/v1",
                         "javascript:alert(1)",    "http://exa mple.com"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Result<ModelConfig> result = start.withCheckedBaseUrl(QString::fromUtf8(text));
        EXPECT_FALSE(result.isOk());
        EXPECT_FALSE(result.error().isEmpty());
        EXPECT_FALSE(ModelConfig::parseBaseUrl(QString::fromUtf8(text)).isOk());
    }
    // The outer spaces are trimmed before the check, and the port and path are kept as typed.
    Result<ModelConfig> good = start.withCheckedBaseUrl(QStringLiteral(" https://llm.example:8443/v1 "));
    ASSERT_TRUE(good.isOk());
    EXPECT_EQ(good.value().effectiveBaseUrl(), QStringLiteral("https://llm.example:8443/v1"));
    // Blank text is no error here. It clears the override, just as it does in withBaseUrl.
    Result<ModelConfig> cleared = good.value().withCheckedBaseUrl(QStringLiteral(" "));
    ASSERT_TRUE(cleared.isOk());
    EXPECT_EQ(cleared.value().baseUrlOverride(), std::nullopt);
    EXPECT_EQ(ModelConfig::parseBaseUrl(QStringLiteral("http://127.0.0.1:1234/v1")).value().port(), 1234);
}

} // namespace
