/*
 * Gives each transform group its display label and its text key, turns a key back into a group,
 * and tells which groups are AI ones. The reverse lookup has no table of its own: it runs the
 * forward mapping over the listed groups, so a changed key takes effect in both directions at
 * once.
 */
#include "core/models/transform_category.h"

QString transformCategoryLabel(TransformCategory category) {
    switch (category) {
    case TransformCategory::caseConversion:
        return QStringLiteral("Case Conversion");
    case TransformCategory::formatting:
        return QStringLiteral("Formatting & Cleanup");
    case TransformCategory::encoding:
        return QStringLiteral("Encoding / Decoding");
    case TransformCategory::developer:
        return QStringLiteral("Developer Tools");
    case TransformCategory::markdown:
        return QStringLiteral("Markdown");
    case TransformCategory::toneStyle:
        return QStringLiteral("Tone & Style");
    case TransformCategory::writingAssistance:
        return QStringLiteral("Writing Assistance");
    case TransformCategory::structure:
        return QStringLiteral("Structure");
    case TransformCategory::translation:
        return QStringLiteral("Translation");
    case TransformCategory::custom:
        return QStringLiteral("Custom");
    case TransformCategory::userCommands:
        return QStringLiteral("Your Commands");
    }
    // The switch has no default, so a compiler can warn when a new enumerator lacks a case. Only a
    // value outside the enumeration gets here.
    return QString();
}

QString transformCategoryKey(TransformCategory category) {
    switch (category) {
    case TransformCategory::caseConversion:
        return QStringLiteral("caseConversion");
    case TransformCategory::formatting:
        return QStringLiteral("formatting");
    case TransformCategory::encoding:
        return QStringLiteral("encoding");
    case TransformCategory::developer:
        return QStringLiteral("developer");
    case TransformCategory::markdown:
        return QStringLiteral("markdown");
    case TransformCategory::toneStyle:
        return QStringLiteral("toneStyle");
    case TransformCategory::writingAssistance:
        return QStringLiteral("writingAssistance");
    case TransformCategory::structure:
        return QStringLiteral("structure");
    case TransformCategory::translation:
        return QStringLiteral("translation");
    case TransformCategory::custom:
        return QStringLiteral("custom");
    case TransformCategory::userCommands:
        return QStringLiteral("userCommands");
    }
    return QString();
}

// The match is case-sensitive, so "Encoding" gives none. A group left out of
// kAllTransformCategories could be written as a key but not read back.
std::optional<TransformCategory> transformCategoryFromKey(const QString& key) {
    for (TransformCategory category : kAllTransformCategories) {
        if (transformCategoryKey(category) == key)
            return category;
    }
    return std::nullopt;
}

bool transformCategoryIsAi(TransformCategory category) {
    switch (category) {
    case TransformCategory::toneStyle:
    case TransformCategory::writingAssistance:
    case TransformCategory::structure:
    case TransformCategory::translation:
    case TransformCategory::custom:
        return true;
    // userCommands lands here too: such commands run asynchronously but are not AI. A new AI group
    // has to be listed above, since this default hides the omission from the compiler.
    default:
        return false;
    }
}
