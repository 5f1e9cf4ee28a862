#pragma once

#include <QString>
#include <optional>

// The eleven transform groups; the declaration order is the listing order everywhere.
enum class TransformCategory {
    caseConversion,
    formatting,
    encoding,
    developer,
    markdown,
    toneStyle,
    writingAssistance,
    structure,
    translation,
    custom,
    userCommands, // the user's own programs
};

inline constexpr TransformCategory kAllTransformCategories[] = {
    TransformCategory::caseConversion,    TransformCategory::formatting,
    TransformCategory::encoding,          TransformCategory::developer,
    TransformCategory::markdown,          TransformCategory::toneStyle,
    TransformCategory::writingAssistance, TransformCategory::structure,
    TransformCategory::translation,       TransformCategory::custom,
    TransformCategory::userCommands,
};

// Display label ("Case Conversion", "Formatting & Cleanup", ...).
QString transformCategoryLabel(TransformCategory category);
// Group key used where a group is identified by text ("caseConversion", "toneStyle", ...).
QString transformCategoryKey(TransformCategory category);
std::optional<TransformCategory> transformCategoryFromKey(const QString& key);
// True for the five AI groups.
bool transformCategoryIsAi(TransformCategory category);
