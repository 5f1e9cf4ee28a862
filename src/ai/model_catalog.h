#pragma once

#include "ai/ai_provider.h"
#include "core/models/model_tier.h"

#include <QList>
#include <QString>
#include <optional>

// Which family of models the tiers refer to. The program works with
// textVision; image is only reached through a stored configuration naming it.
enum class ModelTierGroup { textVision, image };

// Stored name: "textVision", "image".
QString modelTierGroupKey(ModelTierGroup group);
// Exact match on the stored name; anything else is none.
std::optional<ModelTierGroup> modelTierGroupFromKey(const QString& key);

// One recommended model: the vendor's identifier and the tier it serves.
struct CatalogModel {
    QString id;
    ModelTier tier = ModelTier::standard;

    bool operator==(const CatalogModel&) const = default;
};

// The built-in recommendations per provider, tier and group, as the
// provider's row in kProviderTraits lists them. Providers whose models come
// from the user or from model discovery have no entries.
class ModelCatalog final {
public:
    ModelCatalog() = delete;

    // The image table for `image`, else the text & vision table; empty when the provider has no entries.
    static QList<CatalogModel> modelsFor(AiProvider provider, ModelTierGroup group = ModelTierGroup::textVision);
    // The entries of modelsFor serving `tier`, in catalogue order.
    static QList<CatalogModel> modelsForTier(AiProvider provider, ModelTier tier,
                                             ModelTierGroup group = ModelTierGroup::textVision);
    // The first entry of modelsForTier, or none.
    static std::optional<CatalogModel> defaultModel(AiProvider provider, ModelTier tier,
                                                    ModelTierGroup group = ModelTierGroup::textVision);
};
