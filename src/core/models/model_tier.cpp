/*
 * Maps each model tier to a display label and a stored key, and reads a key back by comparing it
 * with the key produced for every listed tier.
 */
#include "core/models/model_tier.h"

QString modelTierLabel(ModelTier tier) {
    switch (tier) {
    case ModelTier::light:
        return QStringLiteral("Light");
    case ModelTier::standard:
        return QStringLiteral("Standard");
    case ModelTier::advanced:
        return QStringLiteral("Advanced");
    }
    // Reached only by a value outside the three enumerators; the result is a null string.
    return QString();
}

QString modelTierKey(ModelTier tier) {
    switch (tier) {
    case ModelTier::light:
        return QStringLiteral("light");
    case ModelTier::standard:
        return QStringLiteral("standard");
    case ModelTier::advanced:
        return QStringLiteral("advanced");
    }
    return QString();
}

std::optional<ModelTier> modelTierFromKey(const QString& key) {
    for (ModelTier tier : kAllModelTiers) {
        if (modelTierKey(tier) == key)
            return tier;
    }
    return std::nullopt;
}
