#pragma once

#include "core/models/model_tier.h"

#include <QList>
#include <QString>
#include <optional>

class ModelConfig;

// The entries of the tier selector's menu, in menu order. `automatic` stands
// for "Auto": no override, every transform uses its own tier.
enum class TierChoice { automatic, light, standard, advanced };

inline constexpr TierChoice kAllTierChoices[] = {TierChoice::automatic, TierChoice::light, TierChoice::standard,
                                                 TierChoice::advanced};

// The override a choice stands for (none for Auto), and back.
std::optional<ModelTier> tierForChoice(TierChoice choice);
TierChoice choiceForTier(std::optional<ModelTier> tier);

// What one menu entry shows.
struct TierMenuRow {
    QString title;
    // "Each transform decides", the model id, or "No model configured".
    QString detail;
    // No model is configured for this tier (the detail then says so).
    bool isMissing = false;
    // This choice is the current one.
    bool isActive = false;

    bool operator==(const TierMenuRow&) const = default;
};

// The texts of the tier selector, kept apart from the widget so that every
// rule can be checked without a display.
//
// `override` is the stored tier override; `transformTier` is the tier of the
// highlighted transform when that is an AI transform, none otherwise.
namespace tier_selector {

QString buttonLabel(std::optional<ModelTier> override, std::optional<ModelTier> transformTier);
QString toolTip(std::optional<ModelTier> override);
QString menuCaption();
// One row per choice, in menu order. A tier's detail is the model the active
// provider would use for it: the user's choice, else the catalogue default; a
// tier with neither (or with a blank id, which no request could use) is missing.
QList<TierMenuRow> menuRows(std::optional<ModelTier> override, const ModelConfig& config);
// What a screen reader announces for `row`.
QString accessibleText(const TierMenuRow& row);

} // namespace tier_selector
