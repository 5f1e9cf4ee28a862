#include "ai/model_catalog.h"

namespace {

QList<CatalogModel> tiered(const char* light, const char* standard, const char* advanced) {
    return {
        {QString::fromLatin1(light), ModelTier::light},
        {QString::fromLatin1(standard), ModelTier::standard},
        {QString::fromLatin1(advanced), ModelTier::advanced},
    };
}

QList<CatalogModel> textVisionModels(AiProvider provider) {
    switch (provider) {
    case AiProvider::openai:
        return tiered("gpt-4.1-nano", "gpt-4.1-mini", "gpt-4.1");
    case AiProvider::anthropic:
        return tiered("claude-haiku-4-5", "claude-sonnet-4-5", "claude-opus-4-8");
    case AiProvider::gemini:
        return tiered("gemini-3.1-flash-lite", "gemini-3.5-flash", "gemini-3.1-pro-preview");
    case AiProvider::grok:
        return tiered("grok-4.20-0309-non-reasoning", "grok-4.3", "grok-4.5");
    default:
        return {};
    }
}

QList<CatalogModel> imageModels(AiProvider provider) {
    if (provider == AiProvider::gemini)
        return tiered("gemini-3.1-flash-lite-image", "gemini-3.1-flash-image", "gemini-3-pro-image");
    return {};
}

} // namespace

QString modelTierGroupKey(ModelTierGroup group) {
    return group == ModelTierGroup::image ? QStringLiteral("image") : QStringLiteral("textVision");
}

std::optional<ModelTierGroup> modelTierGroupFromKey(const QString& key) {
    if (key == QLatin1String("textVision"))
        return ModelTierGroup::textVision;
    if (key == QLatin1String("image"))
        return ModelTierGroup::image;
    return std::nullopt;
}

QList<CatalogModel> ModelCatalog::modelsFor(AiProvider provider, ModelTierGroup group) {
    return group == ModelTierGroup::image ? imageModels(provider) : textVisionModels(provider);
}

QList<CatalogModel> ModelCatalog::modelsForTier(AiProvider provider, ModelTier tier, ModelTierGroup group) {
    QList<CatalogModel> result;
    for (const CatalogModel& model : modelsFor(provider, group)) {
        if (model.tier == tier)
            result.append(model);
    }
    return result;
}

std::optional<CatalogModel> ModelCatalog::defaultModel(AiProvider provider, ModelTier tier, ModelTierGroup group) {
    const QList<CatalogModel> models = modelsForTier(provider, tier, group);
    if (models.isEmpty())
        return std::nullopt;
    return models.first();
}
