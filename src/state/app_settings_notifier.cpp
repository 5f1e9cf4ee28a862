#include "state/app_settings_notifier.h"

#include "core/i18n/language_catalog.h"
#include "core/preferences/preference_store.h"

#include <QLocale>
#include <QSet>
#include <algorithm>

namespace Keys = AppSettingsKeys;

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

AppSettingsNotifier::AppSettingsNotifier(PreferenceStore& store, const QString& systemLanguageCode, QObject* parent)
    : StateNotifier<AppSettings>(_load(store, systemLanguageCode), parent), m_store(store) {}

QString AppSettingsNotifier::systemLanguageCode() {
    return canonicalLanguageCode(QLocale::languageToCode(QLocale::system().language()));
}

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
    const AppSettings defaults;
    AppSettings settings;
    settings.autoPasteEnabled = store.getBool(key(Keys::autoPasteEnabled)).value_or(defaults.autoPasteEnabled);
    if (const auto index = store.getInt(key(Keys::themeMode)))
        settings.themeMode = themeModeFromIndex(*index);
    settings.translationLanguages = _initialTranslationLanguages(store, systemLanguageCode);
    settings.hotkey = _readHotkey(store);
    settings.hasCompletedOnboarding =
        store.getBool(key(Keys::hasCompletedOnboarding)).value_or(defaults.hasCompletedOnboarding);
    settings.launchAtLoginPromptCount =
        store.getInt(key(Keys::launchAtLoginPromptCount)).value_or(defaults.launchAtLoginPromptCount);
    settings.launchAtLoginPromptDismissed =
        store.getBool(key(Keys::launchAtLoginPromptDismissed)).value_or(defaults.launchAtLoginPromptDismissed);
    settings.paletteSize.width = store.getDouble(key(Keys::paletteWidth)).value_or(defaults.paletteSize.width);
    settings.paletteSize.height = store.getDouble(key(Keys::paletteHeight)).value_or(defaults.paletteSize.height);
    settings.palettePosition = palettePositionFromName(store.getString(key(Keys::palettePosition)));
    settings.palettePreviewHeight =
        store.getDouble(key(Keys::palettePreviewHeight)).value_or(defaults.palettePreviewHeight);
    settings.autoUpdateCheckEnabled =
        store.getBool(key(Keys::autoUpdateCheckEnabled)).value_or(defaults.autoUpdateCheckEnabled);
    settings.skippedUpdateVersion = store.getString(key(Keys::skippedUpdateVersion));
    settings.vimModeEnabled = store.getBool(key(Keys::vimModeEnabled)).value_or(defaults.vimModeEnabled);
    settings.modelTierOverride = _readTierOverride(store);
    settings.xwaylandNoticeShown = store.getBool(key(Keys::xwaylandNoticeShown)).value_or(defaults.xwaylandNoticeShown);
    return settings;
}

QStringList AppSettingsNotifier::_initialTranslationLanguages(PreferenceStore& store,
                                                              const QString& systemLanguageCode) {
    // A stored list is read tolerantly and never rewritten here: entries that
    // are not texts are skipped and a repeated code counts once, so a
    // hand-edited file keeps its valid entries.
    if (store.contains(key(Keys::translationLanguages))) {
        QStringList languages;
        QSet<QString> seen;
        for (const QString& code : store.getStrings(key(Keys::translationLanguages)).value_or(QStringList())) {
            if (!seen.contains(code)) {
                seen.insert(code);
                languages.append(code);
            }
        }
        return languages;
    }
    QStringList languages;
    if (const auto code = LanguageCatalog::defaultCodeForLocale(canonicalLanguageCode(systemLanguageCode)))
        languages.append(*code);
    // Written now so that later starts keep this choice even if the locale changes.
    store.setStringList(key(Keys::translationLanguages), languages);
    return languages;
}

std::optional<HotkeyChord> AppSettingsNotifier::_readHotkey(const PreferenceStore& store) {
    const auto text = store.getString(key(Keys::hotkey));
    if (!text)
        return std::nullopt;
    Result<HotkeyChord> chord = HotkeyChord::fromJsonText(*text);
    if (!chord)
        return std::nullopt;
    return std::move(chord).value();
}

std::optional<ModelTier> AppSettingsNotifier::_readTierOverride(const PreferenceStore& store) {
    const auto name = store.getString(key(Keys::modelTierOverride));
    if (!name)
        return std::nullopt;
    return modelTierFromKey(*name);
}

void AppSettingsNotifier::setAutoPaste(bool enabled) {
    setValue(value().copyWith({.autoPasteEnabled = enabled}));
    m_store.setBool(key(Keys::autoPasteEnabled), enabled);
}

void AppSettingsNotifier::setThemeMode(ThemeMode mode) {
    setValue(value().copyWith({.themeMode = mode}));
    m_store.setInt(key(Keys::themeMode), themeModeIndex(mode));
}

void AppSettingsNotifier::setTranslationLanguages(const QStringList& codes) {
    setValue(value().copyWith({.translationLanguages = codes}));
    m_store.setStringList(key(Keys::translationLanguages), codes);
}

void AppSettingsNotifier::setHotkey(const HotkeyChord& hotkey) {
    setValue(value().copyWith({.hotkey = hotkey}));
    m_store.setString(key(Keys::hotkey), hotkey.toJsonText());
}

void AppSettingsNotifier::resetHotkey() {
    setValue(value().copyWith({.clearHotkey = true}));
    m_store.remove(key(Keys::hotkey));
}

void AppSettingsNotifier::setOnboardingCompleted() {
    setValue(value().copyWith({.hasCompletedOnboarding = true}));
    m_store.setBool(key(Keys::hasCompletedOnboarding), true);
}

void AppSettingsNotifier::recordLaunchAtLoginPrompt() {
    // Counted from memory: the store is only a mirror of the record.
    const qint64 count = value().launchAtLoginPromptCount + 1;
    setValue(value().copyWith({.launchAtLoginPromptCount = count}));
    m_store.setInt(key(Keys::launchAtLoginPromptCount), count);
}

void AppSettingsNotifier::dismissLaunchAtLoginPrompt() {
    setValue(value().copyWith({.launchAtLoginPromptDismissed = true}));
    m_store.setBool(key(Keys::launchAtLoginPromptDismissed), true);
}

void AppSettingsNotifier::recordXWaylandNotice() {
    setValue(value().copyWith({.xwaylandNoticeShown = true}));
    m_store.setBool(key(Keys::xwaylandNoticeShown), true);
}

void AppSettingsNotifier::setPaletteSize(PaletteSize size) {
    const PaletteSize clamped{std::max(size.width, PaletteSize::kMinimumWidth),
                              std::max(size.height, PaletteSize::kMinimumHeight)};
    if (clamped == value().paletteSize)
        return;
    setValue(value().copyWith({.paletteSize = clamped}));
    m_store.setDouble(key(Keys::paletteWidth), clamped.width);
    m_store.setDouble(key(Keys::paletteHeight), clamped.height);
}

void AppSettingsNotifier::setPalettePosition(PalettePosition position) {
    if (position == value().palettePosition)
        return;
    setValue(value().copyWith({.palettePosition = position}));
    m_store.setString(key(Keys::palettePosition), palettePositionName(position));
}

void AppSettingsNotifier::setPalettePreviewHeight(double height) {
    if (height == value().palettePreviewHeight)
        return;
    setValue(value().copyWith({.palettePreviewHeight = height}));
    m_store.setDouble(key(Keys::palettePreviewHeight), height);
}

void AppSettingsNotifier::setAutoUpdateCheckEnabled(bool enabled) {
    if (enabled == value().autoUpdateCheckEnabled)
        return;
    setValue(value().copyWith({.autoUpdateCheckEnabled = enabled}));
    m_store.setBool(key(Keys::autoUpdateCheckEnabled), enabled);
}

void AppSettingsNotifier::skipUpdateVersion(const QString& version) {
    if (value().skippedUpdateVersion == version)
        return;
    setValue(value().copyWith({.skippedUpdateVersion = version}));
    m_store.setString(key(Keys::skippedUpdateVersion), version);
}

void AppSettingsNotifier::setVimModeEnabled(bool enabled) {
    if (enabled == value().vimModeEnabled)
        return;
    setValue(value().copyWith({.vimModeEnabled = enabled}));
    m_store.setBool(key(Keys::vimModeEnabled), enabled);
}

void AppSettingsNotifier::setModelTierOverride(std::optional<ModelTier> tier) {
    if (tier == value().modelTierOverride)
        return;
    if (tier) {
        setValue(value().copyWith({.modelTierOverride = tier}));
        m_store.setString(key(Keys::modelTierOverride), modelTierKey(*tier));
    } else {
        setValue(value().copyWith({.clearModelTierOverride = true}));
        m_store.remove(key(Keys::modelTierOverride));
    }
}
