/*
 * Checks how language codes turn into AI transform definitions and which system prompt each
 * definition builds. Codes go into translationTransformsFor, and the ids, the fields and the built
 * prompt of the resulting definitions are compared with tables. The wording of the prompt is
 * pinned once against translatePrompt, which then serves as the reference for the other tests. The
 * ad hoc transform differs in that its language arrives as an argument when the prompt is built.
 */
#include "transforms/families/translation_transforms.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts.
namespace {

QStringList idsOf(const QList<TransformDefinition>& transforms) {
    QStringList ids;
    for (const TransformDefinition& transform : transforms)
        ids.append(transform.id);
    return ids;
}

// The whole text is compared, so a change to a line break, the dash or the __UNSUPPORTED__ marker
// fails here. The language lands after "into" and again after "text in".
TEST(TranslatePrompt, InsertsTheLanguageTwice) {
    EXPECT_EQ(translatePrompt(QStringLiteral("German")),
              QString::fromUtf8("You are a professional translator. Translate the user's text into\nGerman. Preserve "
                                "the original meaning, tone, and register as closely\nas possible, and keep the "
                                "formatting (line breaks, lists). Do not add notes,\nexplanations, or "
                                "transliterations.\n\nReturn only the translated text \xE2\x80\x94 no preamble, no "
                                "quotation marks, and no\nMarkdown code fences.\n\nIf you genuinely cannot render "
                                "the text in German, reply with exactly\n__UNSUPPORTED__ and nothing else."));
}

// Input order is kept and nothing is merged, so "fr" twice gives two definitions. Codes that do
// not match are dropped without an error, and matching is exact and case-sensitive: of "zh-Hans",
// "DE" and "zh" only the first gives a definition.
TEST(TranslationTransforms, OnlyCatalogueCodesInListOrder) {
    struct Case {
        QStringList codes;
        QStringList ids;
    };
    const Case cases[] = {
        {{"de", "xx", "ja"}, {"translate.de", "translate.ja"}},
        {{"zh-Hans", "DE", "zh"}, {"translate.zh-Hans"}},
        {{"fr", "fr"}, {"translate.fr", "translate.fr"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(translationTransformsFor(c.codes)), c.ids) << c.codes.join(u',').toStdString();
}

TEST(TranslationTransforms, DefinitionFields) {
    struct Case {
        const char* code;
        const char* name;
        const char* description;
        // Compared in order: two fixed words, the lower-cased English name, the lower-cased native
        // name, the lower-cased code. For English both names are equal, so "english" is expected
        // twice.
        QStringList keywords;
        const char* promptLanguage;
    };
    const Case cases[] = {
        {"en",
         "Translate to English",
         "Translate the text into English",
         {"translate", "translation", "english", "english", "en"},
         "English"},
        {"de",
         "Translate to German",
         "Translate the text into German (Deutsch)",
         {"translate", "translation", "german", "deutsch", "de"},
         "German"},
        {"zh-Hans",
         "Translate to Chinese (Simplified)",
         "Translate the text into Chinese (Simplified) (简体中文)",
         {"translate", "translation", "chinese (simplified)", "简体中文", "zh-hans"},
         "Chinese (Simplified)"},
        {"el",
         "Translate to Greek",
         "Translate the text into Greek (Ελληνικά)",
         {"translate", "translation", "greek", "ελληνικά", "el"},
         "Greek"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QList<TransformDefinition> transforms = translationTransformsFor({QString::fromUtf8(c.code)});
        // Has to stop the test here, because first() needs a non-empty list.
        ASSERT_EQ(transforms.size(), 1);
        const TransformDefinition& t = transforms.first();
        EXPECT_EQ(t.id, QStringLiteral("translate.") + QString::fromUtf8(c.code));
        EXPECT_EQ(t.name, QString::fromUtf8(c.name));
        EXPECT_EQ(t.description, QString::fromUtf8(c.description));
        EXPECT_EQ(t.keywords, c.keywords);
        EXPECT_EQ(t.category, TransformCategory::translation);
        EXPECT_TRUE(t.isAi);
        EXPECT_EQ(t.tier, ModelTier::standard);
        EXPECT_FALSE(t.requiresArgument);
        // No argument is passed, since the code already fixes the language. The prompt carries the
        // English name, such as "German", not the native name or the code.
        EXPECT_EQ(t.buildSystemPrompt(), translatePrompt(QString::fromUtf8(c.promptLanguage)));
    }
}

TEST(AdHocTranslateTransform, AsksForTheLanguage) {
    const TransformDefinition& t = adHocTranslateTransform();
    EXPECT_EQ(t.id, QStringLiteral("translate.other"));
    EXPECT_EQ(t.name, QString::fromUtf8("Translate to\xE2\x80\xA6"));
    EXPECT_EQ(t.description, QStringLiteral("Translate into a language you enter"));
    EXPECT_EQ(t.category, TransformCategory::translation);
    EXPECT_EQ(t.keywords, QStringList({"translate", "translation", "language", "other", "into"}));
    EXPECT_TRUE(t.isAi);
    EXPECT_EQ(t.tier, ModelTier::standard);
    EXPECT_TRUE(t.requiresArgument);
    EXPECT_EQ(t.argumentLabel, QStringLiteral("Language"));
    EXPECT_EQ(t.argumentHint, QStringLiteral("e.g. Spanish, Japanese, Klingon, pig latin"));
    // Nothing can be stored up front, as the prompt depends on the language that is entered;
    // buildSystemPrompt makes it from the argument.
    EXPECT_FALSE(t.systemPrompt.has_value());

    const std::optional<QString> prompt = t.buildSystemPrompt(QStringLiteral("pig latin"));
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(*prompt, translatePrompt(QStringLiteral("pig latin")));
    // Literal text at both insertion points, so this does not rest on translatePrompt alone. The
    // first one follows a line break inside the prompt.
    EXPECT_TRUE(prompt->contains(QStringLiteral("into\npig latin.")));
    EXPECT_TRUE(prompt->contains(QStringLiteral("text in pig latin, reply")));
}

} // namespace
