/*
 * Pins the fixed list of languages and the three ways of looking into it: an exact lookup by code,
 * a default chosen from a locale's language, and the search of the language picker. The lookups
 * differ in strictness, and the tables show where: the exact one respects case, while the locale
 * default and the search ignore it. Order matters throughout, since the picker's results are
 * compared as ordered lists against the catalog.
 */
#include "core/i18n/language_catalog.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts.
namespace {

// Reducing languages to their codes, in the same order, keeps expected lists short and failure
// messages readable.
QStringList codesOf(const QList<Language>& languages) {
    QStringList codes;
    for (const Language& language : languages)
        codes.append(language.code);
    return codes;
}

TEST(LanguageCatalog, ListsTheLanguagesInPickerOrder) {
    const QStringList expected = {"en", "es", "fr", "de", "it", "pt", "nl", "pl",      "sv",     "da",
                                  "no", "fi", "cs", "el", "ro", "hu", "tr", "ru",      "uk",     "ar",
                                  "he", "hi", "th", "vi", "id", "ja", "ko", "zh-Hans", "zh-Hant"};
    EXPECT_EQ(codesOf(LanguageCatalog::all()), expected);
}

// The label is the English name followed by the native one in brackets. English shows that a
// native name equal to the English one is not repeated.
TEST(LanguageCatalog, NamesAndDisplayLabels) {
    struct Case {
        const char* code;
        const char* englishName;
        const char* nativeName;
        const char* label;
    };
    const Case cases[] = {
        {"en", "English", "English", "English"},
        {"de", "German", "Deutsch", "German (Deutsch)"},
        {"ja", "Japanese", "日本語", "Japanese (日本語)"},
        {"cs", "Czech", "Čeština", "Czech (Čeština)"},
        {"el", "Greek", "Ελληνικά", "Greek (Ελληνικά)"},
        {"ar", "Arabic", "العربية", "Arabic (العربية)"},
        {"hi", "Hindi", "हिन्दी", "Hindi (हिन्दी)"},
        {"vi", "Vietnamese", "Tiếng Việt", "Vietnamese (Tiếng Việt)"},
        {"id", "Indonesian", "Bahasa Indonesia", "Indonesian (Bahasa Indonesia)"},
        {"zh-Hans", "Chinese (Simplified)", "简体中文", "Chinese (Simplified) (简体中文)"},
        {"zh-Hant", "Chinese (Traditional)", "繁體中文", "Chinese (Traditional) (繁體中文)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<Language> language = LanguageCatalog::byCode(QString::fromUtf8(c.code));
        ASSERT_TRUE(language.has_value());
        EXPECT_EQ(language->englishName, QString::fromUtf8(c.englishName));
        EXPECT_EQ(language->nativeName, QString::fromUtf8(c.nativeName));
        EXPECT_EQ(language->displayLabel(), QString::fromUtf8(c.label));
    }
}

TEST(LanguageCatalog, ByCodeIsExactAndCaseSensitive) {
    EXPECT_EQ(LanguageCatalog::byCode(QStringLiteral("de"))->englishName, QStringLiteral("German"));
    // None of these is corrected: wrong case, a bare "zh" without its script and a leading space
    // all find nothing.
    for (const char* code : {"DE", "zh-hans", "zh", "xx", "", " de"})
        EXPECT_FALSE(LanguageCatalog::byCode(QString::fromUtf8(code)).has_value()) << code;
}

// Takes a bare language code in either case. Chinese without a script falls to the simplified
// form, whereas a code that already carries a script gives no default, even "zh-Hans", which the
// catalog does contain.
TEST(LanguageCatalog, DefaultCodeForLocale) {
    struct Case {
        const char* locale;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"ZH", QStringLiteral("zh-Hans")},
        {"zh", QStringLiteral("zh-Hans")},
        {"pt", QStringLiteral("pt")},
        {"DE", QStringLiteral("de")},
        {"he", QStringLiteral("he")},
        {"zh-hant", std::nullopt},
        {"zh-Hans", std::nullopt},
        {"tlh", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageCatalog::defaultCodeForLocale(QString::fromUtf8(c.locale)), c.expected) << c.locale;
}

TEST(LanguagePickerFilter, MatchesNamesAndCodesAndHidesChosenLanguages) {
    struct Case {
        const char* query;
        QSet<QString> chosen;
        QStringList expected;
    };
    // The query is trimmed and compared without regard to case, beyond ASCII too, as "ČEŠ" shows.
    // "deu" finds German through its native name Deutsch, and "zh" finds both Chinese entries
    // through their codes. A chosen language stays hidden even when it is the only match.
    const Case cases[] = {
        {"deu", {}, {"de"}},
        {"zh", {}, {"zh-Hans", "zh-Hant"}},
        {"  ZH ", {QStringLiteral("zh-Hans")}, {"zh-Hant"}},
        {"日本", {}, {"ja"}},
        {"ČEŠ", {}, {"cs"}},
        {"german", {QStringLiteral("de")}, {}},
        {"klingon", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codesOf(filterLanguagesForPicker(QString::fromUtf8(c.query), c.chosen)), c.expected) << c.query;
}

TEST(LanguagePickerFilter, EmptyQueryListsEveryUnchosenLanguageInOrder) {
    const QList<Language> all = filterLanguagesForPicker(QStringLiteral("   "), {});
    EXPECT_EQ(all, LanguageCatalog::all());
    const QList<Language> rest =
        filterLanguagesForPicker(QString(), {QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("xx")});
    // 29 languages less English and Japanese leave 27; the unknown code "xx" removes nothing.
    ASSERT_EQ(rest.size(), 27);
    EXPECT_EQ(rest.first().code, QStringLiteral("es"));
    EXPECT_FALSE(codesOf(rest).contains(QStringLiteral("ja")));
}

} // namespace
