/*
 * Turns a provider's built-in model identifiers into CatalogModel lists and narrows them by tier.
 * modelsFor picks the image or the text and vision table and converts it, modelsForTier filters
 * that result, and defaultModel takes the first entry left. No state is kept, so each call builds
 * its lists anew.
 */
#include "ai/model_catalog.h"

#include "ai/provider_traits.h"

namespace {

QList<CatalogModel> tiered(const TierModelIds& ids) {
    // This order is the catalogue order callers see: light, standard, advanced.
    const std::pair<const char*, ModelTier> entries[] = {
        {ids.light, ModelTier::light}, {ids.standard, ModelTier::standard}, {ids.advanced, ModelTier::advanced}};
    QList<CatalogModel> models;
    // A null identifier means no model for that tier, so a row with only `light` set gives a list
    // of one entry, not three.
    for (const auto& [id, tier] : entries) {
        if (id)
            models.append({QString::fromLatin1(id), tier});
    }
    return models;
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
    const ProviderTraits& traits = providerTraits(provider);
    return tiered(group == ModelTierGroup::image ? traits.imageModels : traits.textVisionModels);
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
