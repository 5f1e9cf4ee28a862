/*
 * Turns the tier override and the model configuration into the texts and rows of the tier menu.
 * The two mapping functions are inverses of each other, with "no tier" paired to Auto; menuRows
 * uses one to find the active choice and the other to get each row's tier. Nothing is cached, so
 * rows must be built again after the override or the configuration changes.
 */
#include "ui/editor/tier_menu_row.h"

#include "ai/model_config.h"

#include <QCoreApplication>

namespace {

// Free functions have no class to supply a translation context, so it is named here; translations
// are looked up under that name.
QString tr(const char* text) {
    return QCoreApplication::translate("ModelTierSelector", text);
}

} // namespace

std::optional<ModelTier> tierForChoice(TierChoice choice) {
    switch (choice) {
    case TierChoice::automatic:
        return std::nullopt;
    case TierChoice::light:
        return ModelTier::light;
    case TierChoice::standard:
        return ModelTier::standard;
    case TierChoice::advanced:
        return ModelTier::advanced;
    }
    return std::nullopt;
}

TierChoice choiceForTier(std::optional<ModelTier> tier) {
    if (!tier)
        return TierChoice::automatic;
    switch (*tier) {
    case ModelTier::light:
        return TierChoice::light;
    case ModelTier::standard:
        return TierChoice::standard;
    case ModelTier::advanced:
        return TierChoice::advanced;
    }
    return TierChoice::automatic;
}

namespace tier_selector {

QString buttonLabel(std::optional<ModelTier> override, std::optional<ModelTier> transformTier) {
    // The override wins over the transform's tier: with override advanced and transform light,
    // only the advanced label shows. Without an override, light gives "Auto · " and the light
    // label.
    if (override)
        return modelTierLabel(*override);
    if (transformTier)
        return tr("Auto · %1").arg(modelTierLabel(*transformTier));
    return tr("Auto");
}

QString toolTip(std::optional<ModelTier> override) {
    if (!override)
        return tr("Model tier: Auto — each transform uses its own tier");
    return tr("Model tier locked to %1 for every AI transform").arg(modelTierLabel(*override));
}

QString menuCaption() {
    return tr("Model tier for AI transforms");
}

QList<TierMenuRow> menuRows(std::optional<ModelTier> override, const ModelConfig& config) {
    QList<TierMenuRow> rows;
    const TierChoice active = choiceForTier(override);
    for (const TierChoice choice : kAllTierChoices) {
        TierMenuRow row;
        row.isActive = choice == active;
        const std::optional<ModelTier> tier = tierForChoice(choice);
        if (!tier) {
            row.title = tr("Auto");
            row.detail = tr("Each transform decides");
        } else {
            row.title = modelTierLabel(*tier);
            const std::optional<QString> model = config.modelFor(*tier);
            // A blank id fails every request just like a missing one.
            row.isMissing = !model || model->trimmed().isEmpty();
            // The optional is read only when isMissing is false, which implies that it holds a
            // value.
            row.detail = row.isMissing ? tr("No model configured") : *model;
        }
        rows.append(row);
    }
    return rows;
}

QString accessibleText(const TierMenuRow& row) {
    return QStringLiteral("%1, %2").arg(row.title, row.detail);
}

} // namespace tier_selector
