/*
 * Keeps the application settings as one observable record backed by a preference store.
 * Construction loads the record and, when no translation languages are stored, seeds them from the
 * system language. After that, each setter names one field by member pointer and hands its new
 * value to overwrite or set, adjusting it first where the field has a rule of its own.
 */
#include "state/app_settings_notifier.h"

#include "core/i18n/language_catalog.h"
#include "core/preferences/preference_store.h"

#include <QLocale>
#include <algorithm>

// The base class is initialised before m_store, so _load has to work from the store parameter;
// m_store is not bound yet at that point.
AppSettingsNotifier::AppSettingsNotifier(PreferenceStore& store, const QString& systemLanguageCode, QObject* parent)
    : StateNotifier<AppSettings>(_load(store, systemLanguageCode), parent), m_store(store) {}

// Only the language part of the locale is used, so a de_AT system gives "de".
QString AppSettingsNotifier::systemLanguageCode() {
    return canonicalLanguageCode(QLocale::languageToCode(QLocale::system().language()));
}

// Maps superseded language codes to their current form by exact, case-sensitive comparison: "iw"
// becomes "he", while "de" matches no row and comes back unchanged.
QString AppSettingsNotifier::canonicalLanguageCode(const QString& code) {
    static constexpr std::pair<const char*, const char*> kReplaced[] = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    for (const auto& [old, current] : kReplaced) {
        if (code == QLatin1StringView(old))
            return QString::fromLatin1(current);
    }
    return code;
}

AppSettings AppSettingsNotifier::_load(PreferenceStore& store, const QString& systemLanguageCode) {
    AppSettings settings = AppSettingsStore::load(store);
    // A stored list, even an empty or a damaged one, is the user's and is
    // never rewritten here. Without one the locale's language is the first
    // choice, written now so that later starts keep it even if the locale changes.
    if (!AppSettingsStore::isStored(store, &AppSettings::translationLanguages)) {
        // The code comes from the caller, so it is made canonical here too. Without a catalogue
        // match nothing is appended.
        if (const auto code = LanguageCatalog::defaultCodeForLocale(canonicalLanguageCode(systemLanguageCode)))
            settings.translationLanguages.append(*code);
        // Outside the match check on purpose of order: the append must come first, or the saved
        // list would lack the default.
        AppSettingsStore::saveField(store, settings, &AppSettings::translationLanguages);
    }
    return settings;
}

void AppSettingsNotifier::setAutoPaste(bool enabled) {
    overwrite(&AppSettings::autoPasteEnabled, enabled);
}

void AppSettingsNotifier::setThemeMode(ThemeMode mode) {
    overwrite(&AppSettings::themeMode, mode);
}

void AppSettingsNotifier::setTranslationLanguages(const QStringList& codes) {
    overwrite(&AppSettings::translationLanguages, codes);
}

void AppSettingsNotifier::setHotkey(const HotkeyChord& hotkey) {
    overwrite(&AppSettings::hotkey, hotkey);
}

// Stores an empty optional instead of a specific chord, so readers of the setting must handle its
// absence.
void AppSettingsNotifier::resetHotkey() {
    overwrite(&AppSettings::hotkey, std::nullopt);
}

void AppSettingsNotifier::setOnboardingCompleted() {
    overwrite(&AppSettings::hasCompletedOnboarding, true);
}

void AppSettingsNotifier::recordLaunchAtLoginPrompt() {
    // Counted from memory: the store is only a mirror of the record.
    overwrite(&AppSettings::launchAtLoginPromptCount, value().launchAtLoginPromptCount + 1);
}

void AppSettingsNotifier::dismissLaunchAtLoginPrompt() {
    overwrite(&AppSettings::launchAtLoginPromptDismissed, true);
}

void AppSettingsNotifier::recordXWaylandNotice() {
    overwrite(&AppSettings::xwaylandNoticeShown, true);
}

// An empty token is stored as no token, so readers need to test only for absence.
void AppSettingsNotifier::setPortalRestoreToken(const QString& token) {
    overwrite(&AppSettings::portalRestoreToken, token.isEmpty() ? std::nullopt : std::optional<QString>(token));
}

// Each side is raised to its own minimum independently; larger values pass through with no upper
// limit.
void AppSettingsNotifier::setPaletteSize(PaletteSize size) {
    set(&AppSettings::paletteSize, PaletteSize{std::max(size.width, PaletteSize::kMinimumWidth),
                                               std::max(size.height, PaletteSize::kMinimumHeight)});
}

void AppSettingsNotifier::setPalettePosition(PalettePosition position) {
    set(&AppSettings::palettePosition, position);
}

void AppSettingsNotifier::setPalettePreviewHeight(double height) {
    set(&AppSettings::palettePreviewHeight, height);
}

void AppSettingsNotifier::setAutoUpdateCheckEnabled(bool enabled) {
    set(&AppSettings::autoUpdateCheckEnabled, enabled);
}

void AppSettingsNotifier::skipUpdateVersion(const QString& version) {
    set(&AppSettings::skippedUpdateVersion, version);
}

void AppSettingsNotifier::setVimModeEnabled(bool enabled) {
    set(&AppSettings::vimModeEnabled, enabled);
}

// An empty optional is passed on as it is, so this call also clears the override.
void AppSettingsNotifier::setModelTierOverride(std::optional<ModelTier> tier) {
    set(&AppSettings::modelTierOverride, tier);
}
