/*
 * Builds AI translation transforms in two forms that share one prompt text. For a list of language
 * codes, each code is looked up in the language catalogue and its English name is put into the
 * prompt straight away. The ad hoc transform instead carries a prompt builder, which makes the
 * same prompt once the user has entered a language.
 */
#include "transforms/families/translation_transforms.h"

#include "core/i18n/language_catalog.h"
#include "core/utils/ecma_text.h"

QString translatePrompt(const QString& language) {
    // The language goes in verbatim at two places, so "Spanish" gives "into\nSpanish. Preserve"
    // and later "the text in Spanish, reply with exactly".
    return QStringLiteral("You are a professional translator. Translate the user's text into\n") + language +
           QStringLiteral(". Preserve the original meaning, tone, and register as closely\n"
                          "as possible, and keep the formatting (line breaks, lists). Do not add notes,\n"
                          "explanations, or transliterations.\n"
                          "\n"
                          "Return only the translated text — no preamble, no quotation marks, and no\n"
                          "Markdown code fences.\n"
                          "\n"
                          "If you genuinely cannot render the text in ") +
           language +
           QStringLiteral(", reply with exactly\n"
                          // The executor recognises this marker and reports the language as unsupported.
                          "__UNSUPPORTED__"
                          " and nothing else.");
}

QString translationTransformId(const QString& code) {
    return QStringLiteral("translate.") + code;
}

QList<TransformDefinition> translationTransformsFor(const QStringList& codes) {
    QList<TransformDefinition> transforms;
    // A code listed twice yields two transforms with the same id, since nothing here removes
    // duplicates.
    for (const QString& code : codes) {
        // Favourites may name languages the catalogue no longer offers; those get no transform.
        const std::optional<Language> language = LanguageCatalog::byCode(code);
        if (!language)
            continue;
        // Id and texts come from the catalogue entry, not from the requested code. The prompt uses
        // the English name, while the native name serves as a lower-case keyword.
        transforms.append(makePromptTransform(
            translationTransformId(language->code), QStringLiteral("Translate to ") + language->englishName,
            QStringLiteral("Translate the text into ") + language->displayLabel(), TransformCategory::translation,
            {QStringLiteral("translate"), QStringLiteral("translation"), ecmaToLower(language->englishName),
             ecmaToLower(language->nativeName), ecmaToLower(language->code)},
            translatePrompt(language->englishName), ModelTier::standard));
    }
    return transforms;
}

const TransformDefinition& adHocTranslateTransform() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const TransformDefinition transform = [] {
        TransformDefinition definition;
        // Has the form translationTransformId gives for a code "other", so that code must stay out
        // of the catalogue to keep ids unique.
        definition.id = QStringLiteral("translate.other");
        definition.name = QStringLiteral("Translate to…");
        definition.description = QStringLiteral("Translate into a language you enter");
        definition.category = TransformCategory::translation;
        definition.keywords = {QStringLiteral("translate"), QStringLiteral("translation"), QStringLiteral("language"),
                               QStringLiteral("other"), QStringLiteral("into")};
        definition.isAi = true;
        definition.tier = ModelTier::standard;
        definition.requiresArgument = true;
        definition.argumentLabel = QStringLiteral("Language");
        definition.argumentHint = QStringLiteral("e.g. Spanish, Japanese, Klingon, pig latin");
        // The argument dialog already trims and rejects empty input, so it is used as entered.
        definition.promptBuilder = [](const QString& language) { return translatePrompt(language); };
        return definition;
    }();
    return transform;
}
