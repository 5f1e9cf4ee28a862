/*
 * Keeps the translation targets in one constant list and answers each lookup by scanning it from
 * the front, so the order of the list is also the order of the picker's results. The picker search
 * lower-cases both sides, while byCode compares exactly, which is why defaultCodeForLocale
 * lower-cases its input before calling it.
 */
#include "core/i18n/language_catalog.h"

#include "core/utils/ecma_text.h"

namespace {

// The names are decoded as UTF-8, so this source must stay UTF-8 for the native names to come out
// right.
Language language(const char* code, const char* englishName, const char* nativeName) {
    return Language{QString::fromUtf8(code), QString::fromUtf8(englishName), QString::fromUtf8(nativeName)};
}

} // namespace

QString Language::displayLabel() const {
    if (englishName == nativeName)
        return englishName;
    return englishName + QStringLiteral(" (") + nativeName + u')';
}

const QList<Language>& LanguageCatalog::all() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid for callers.
    static const QList<Language> languages = {
        language("en", "English", "English"),
        language("es", "Spanish", "Español"),
        language("fr", "French", "Français"),
        language("de", "German", "Deutsch"),
        language("it", "Italian", "Italiano"),
        language("pt", "Portuguese", "Português"),
        language("nl", "Dutch", "Nederlands"),
        language("pl", "Polish", "Polski"),
        language("sv", "Swedish", "Svenska"),
        language("da", "Danish", "Dansk"),
        language("no", "Norwegian", "Norsk"),
        language("fi", "Finnish", "Suomi"),
        language("cs", "Czech", "Čeština"),
        language("el", "Greek", "Ελληνικά"),
        language("ro", "Romanian", "Română"),
        language("hu", "Hungarian", "Magyar"),
        language("tr", "Turkish", "Türkçe"),
        language("ru", "Russian", "Русский"),
        language("uk", "Ukrainian", "Українська"),
        language("ar", "Arabic", "العربية"),
        language("he", "Hebrew", "עברית"),
        language("hi", "Hindi", "हिन्दी"),
        language("th", "Thai", "ไทย"),
        language("vi", "Vietnamese", "Tiếng Việt"),
        language("id", "Indonesian", "Bahasa Indonesia"),
        language("ja", "Japanese", "日本語"),
        language("ko", "Korean", "한국어"),
        language("zh-Hans", "Chinese (Simplified)", "简体中文"),
        language("zh-Hant", "Chinese (Traditional)", "繁體中文"),
    };
    return languages;
}

std::optional<Language> LanguageCatalog::byCode(const QString& code) {
    for (const Language& language : all()) {
        if (language.code == code)
            return language;
    }
    return std::nullopt;
}

std::optional<QString> LanguageCatalog::defaultCodeForLocale(const QString& languageCode) {
    const QString lowered = ecmaToLower(languageCode);
    // Locales name Chinese only as "zh"; the simplified script is the more common default.
    if (lowered == QStringLiteral("zh"))
        return QStringLiteral("zh-Hans");
    // "DE" arrives here as "de" and is found. The two Chinese codes contain capitals, so a
    // lower-cased "zh-hant" matches nothing; Chinese is reached only through the bare "zh" above.
    if (const std::optional<Language> language = byCode(lowered))
        return language->code;
    return std::nullopt;
}

QList<Language> filterLanguagesForPicker(const QString& query, const QSet<QString>& chosenCodes) {
    const QString needle = ecmaToLower(ecmaTrim(query));
    QList<Language> matches;
    for (const Language& language : LanguageCatalog::all()) {
        if (chosenCodes.contains(language.code))
            continue;
        // For example, " DE " is reduced to "de", which finds German by its code and Dutch through
        // "Nederlands".
        if (needle.isEmpty() || ecmaToLower(language.englishName).contains(needle) ||
            ecmaToLower(language.nativeName).contains(needle) || ecmaToLower(language.code).contains(needle))
            matches.append(language);
    }
    return matches;
}
