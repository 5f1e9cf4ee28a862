#pragma once

#include <QString>
#include <optional>

// The three model tiers a transform can ask for, in display order.
enum class ModelTier { light, standard, advanced };

inline constexpr ModelTier kAllModelTiers[] = {ModelTier::light, ModelTier::standard, ModelTier::advanced};

// "Light", "Standard", "Advanced".
QString modelTierLabel(ModelTier tier);
// Stored name: "light", "standard", "advanced".
QString modelTierKey(ModelTier tier);
// Exact match on the stored name; anything else is none.
std::optional<ModelTier> modelTierFromKey(const QString& key);
