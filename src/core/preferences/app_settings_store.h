#pragma once

#include "core/models/app_settings.h"
#include "core/preferences/preference_codec.h"
#include "core/preferences/preference_store.h"

// Reads and writes AppSettings in the preference store, row by row of
// kAppSettingRows. Nothing here names a single setting: a new row is loaded
// and saved without any change to this class.
class AppSettingsStore final {
public:
    AppSettingsStore() = delete;

    // Every row read from `store`; a missing or unusable value keeps the
    // field's default. Writes nothing.
    static AppSettings load(const PreferenceStore& store);

    // Writes the keys of `field` from `settings` (both keys of the palette
    // size); an optional field holding none removes its key. A field without
    // a row would silently never be saved, so that stops a debug build.
    template <typename T>
    static void saveField(PreferenceStore& store, const AppSettings& settings, T AppSettings::*field) {
        [[maybe_unused]] bool saved = false;
        forEachAppSettingRow([&](const auto& row) {
            if (row.stores(field)) {
                writePreference(store, QString::fromLatin1(row.key), row.in(settings));
                saved = true;
            }
        });
        Q_ASSERT_X(saved, "AppSettingsStore::saveField", "the field has no row in kAppSettingRows");
    }

    // Whether `store` holds any key of `field`, usable or not.
    template <typename T> static bool isStored(const PreferenceStore& store, T AppSettings::*field) {
        bool stored = false;
        forEachAppSettingRow([&](const auto& row) {
            if (row.stores(field))
                stored = stored || store.contains(QString::fromLatin1(row.key));
        });
        return stored;
    }
};
