/*
 * Checks the built-in model table: which identifiers it holds for a provider and a group, in what
 * order they come, and how group names convert to and from text. Lists are reduced to plain
 * identifiers before they are compared, while tiers and defaults are looked up one by one. The
 * expected identifiers are spelled out here, so a change to the table needs the same change in
 * these tests.
 */
#include "ai/model_catalog.h"

#include <gtest/gtest.h>

namespace {

QStringList ids(const QList<CatalogModel>& models) {
    QStringList result;
    for (const CatalogModel& model : models)
        result.append(model.id);
    return result;
}

TEST(ModelCatalogTest, TextVisionTableHasOneModelPerTierInTierOrder) {
    struct Row {
        AiProvider provider;
        QStringList models;
    };
    const Row rows[] = {
        {AiProvider::openai, {"gpt-4.1-nano", "gpt-4.1-mini", "gpt-4.1"}},
        {AiProvider::anthropic, {"claude-haiku-4-5", "claude-sonnet-4-5", "claude-opus-4-8"}},
        {AiProvider::gemini, {"gemini-3.1-flash-lite", "gemini-3.5-flash", "gemini-3.1-pro-preview"}},
        {AiProvider::grok, {"grok-4.20-0309-non-reasoning", "grok-4.3", "grok-4.5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(aiProviderKey(row.provider).toStdString());
        const QList<CatalogModel> models = ModelCatalog::modelsFor(row.provider, ModelTierGroup::textVision);
        EXPECT_EQ(ids(models), row.models);
        // One index ties three sequences together. For gemini, i = 1 pairs the second tier with
        // gemini-3.5-flash, both as the list entry and as that tier's default.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(models[i].tier, kAllModelTiers[i]);
            EXPECT_EQ(ModelCatalog::defaultModel(row.provider, kAllModelTiers[i])->id, row.models[i]);
        }
    }
}

TEST(ModelCatalogTest, ProvidersWithoutBuiltInModelsHaveEmptyLists) {
    for (AiProvider provider :
         {AiProvider::openrouter, AiProvider::ollama, AiProvider::lmstudio, AiProvider::llamacpp, AiProvider::other}) {
        SCOPED_TRACE(aiProviderKey(provider).toStdString());
        EXPECT_TRUE(ModelCatalog::modelsFor(provider, ModelTierGroup::textVision).isEmpty());
        EXPECT_TRUE(ModelCatalog::modelsFor(provider, ModelTierGroup::image).isEmpty());
        // Having no default is reported as nullopt rather than as an empty model, so a caller has
        // to test the result before dereferencing it.
        EXPECT_EQ(ModelCatalog::defaultModel(provider, ModelTier::light), std::nullopt);
    }
}

TEST(ModelCatalogTest, ImageGroupOnlyKnowsGemini) {
    EXPECT_TRUE(ModelCatalog::modelsFor(AiProvider::openai, ModelTierGroup::image).isEmpty());
    EXPECT_EQ(ids(ModelCatalog::modelsFor(AiProvider::gemini, ModelTierGroup::image)),
              (QStringList{"gemini-3.1-flash-lite-image", "gemini-3.1-flash-image", "gemini-3-pro-image"}));
    // Narrowing by tier keeps the group filter: of the three gemini image models, just the
    // advanced one is left.
    EXPECT_EQ(ids(ModelCatalog::modelsForTier(AiProvider::gemini, ModelTier::advanced, ModelTierGroup::image)),
              QStringList{"gemini-3-pro-image"});
}

TEST(ModelCatalogTest, GroupKeysRoundTripExactly) {
    EXPECT_EQ(modelTierGroupKey(ModelTierGroup::textVision), QStringLiteral("textVision"));
    EXPECT_EQ(modelTierGroupKey(ModelTierGroup::image), QStringLiteral("image"));
    EXPECT_EQ(modelTierGroupFromKey(QStringLiteral("image")), ModelTierGroup::image);
    // Keys match by exact case, so a lower-case v gives nullopt instead of textVision.
    EXPECT_EQ(modelTierGroupFromKey(QStringLiteral("textvision")), std::nullopt);
}

} // namespace
