#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// A translation target the application offers.
struct Language {
    QString code;        // catalogue key, e.g. "de" or "zh-Hans"
    QString englishName; // e.g. "German"
    QString nativeName;  // the language's name in itself, e.g. "Deutsch"

    // "German (Deutsch)", or just the English name when both names are the same ("English").
    QString displayLabel() const;

    friend bool operator==(const Language&, const Language&) = default;
};

// The fixed list of languages offered as translation targets.
class LanguageCatalog final {
public:
    // Every language, in the order the language picker shows them.
    static const QList<Language>& all();

    // The language whose code equals `code` exactly (case-sensitive), or none.
    static std::optional<Language> byCode(const QString& code);

    // Catalogue code to start the favourites with for a system locale's
    // language code ("de" -> "de", "ZH" -> "zh-Hans"), or none when the
    // catalogue does not offer that language.
    static std::optional<QString> defaultCodeForLocale(const QString& languageCode);
};

// What the language picker lists for a search query: catalogue languages, in
// catalogue order, that are not in `chosenCodes` and whose English name,
// native name or code contains the trimmed, lower-cased query. The empty
// query matches every language.
QList<Language> filterLanguagesForPicker(const QString& query, const QSet<QString>& chosenCodes);
