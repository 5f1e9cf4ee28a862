#pragma once

#include "core/models/app_settings.h"
#include "core/preferences/app_settings_store.h"
#include "core/utils/state_notifier.h"

#include <QString>
#include <optional>
#include <utility>

class PreferenceStore;

// Loads AppSettings from the preference store
// once, and on every change replaces the in-memory value first (observers see
// it at once) and then schedules the write. The in-memory record is the truth
// while the program runs; a failed write is logged by the store (writeFailed)
// and leaves the new value in place.
class AppSettingsNotifier final : public StateNotifier<AppSettings> {
    Q_OBJECT
public:
    // `systemLanguageCode` is the language of the system locale (see
    // systemLanguageCode()); it only matters when no translation languages are
    // stored yet.
    AppSettingsNotifier(PreferenceStore& store, const QString& systemLanguageCode, QObject* parent = nullptr);

    // The system locale's language code in its current form ("he", not "iw").
    static QString systemLanguageCode();
    // Replaces deprecated language codes by their current ones: iw->he,
    // in->id, ji->yi, jw->jv, mo->ro; other codes are returned unchanged.
    static QString canonicalLanguageCode(const QString& code);

    // Replaces one field and writes its keys; nothing happens when the field
    // already holds `newValue`. A setting needs no setter of its own:
    // settings.set(&AppSettings::vimModeEnabled, true).
    template <typename T, typename V> void set(T AppSettings::*field, V&& newValue) {
        T next(std::forward<V>(newValue));
        if (value().*field == next)
            return;
        overwrite(field, std::move(next));
    }
    // Replaces one field and writes its keys even when the value is equal
    // (observers are told as well).
    template <typename T, typename V> void overwrite(T AppSettings::*field, V&& newValue) {
        setValue(value().with(field, std::forward<V>(newValue)));
        AppSettingsStore::saveField(m_store, value(), field);
    }

    // Always replace and write.
    void setAutoPaste(bool enabled);
    void setThemeMode(ThemeMode mode);
    void setTranslationLanguages(const QStringList& codes);
    void setHotkey(const HotkeyChord& hotkey);
    void resetHotkey();
    void setOnboardingCompleted();
    void recordLaunchAtLoginPrompt();
    void dismissLaunchAtLoginPrompt();
    void recordXWaylandNotice();
    void setPortalRestoreToken(const QString& token);

    // Do nothing when the value would not change.
    // A size below PaletteSize's minimum is raised to it; compared after clamping.
    void setPaletteSize(PaletteSize size);
    void setPalettePosition(PalettePosition position);
    void setPalettePreviewHeight(double height);
    void setAutoUpdateCheckEnabled(bool enabled);
    void skipUpdateVersion(const QString& version);
    void setVimModeEnabled(bool enabled);
    // None removes the stored override.
    void setModelTierOverride(std::optional<ModelTier> tier);

private:
    static AppSettings _load(PreferenceStore& store, const QString& systemLanguageCode);

    PreferenceStore& m_store;
};
