/*
 * Starts from a default-constructed AppSettings and overwrites a field only when the store yields
 * a usable value for its row.
 */
#include "core/preferences/app_settings_store.h"

AppSettings AppSettingsStore::load(const PreferenceStore& store) {
    AppSettings settings;
    forEachAppSettingRow([&](const auto& row) {
        auto& target = row.in(settings);
        using Value = std::remove_reference_t<decltype(target)>;
        // The field's declared type picks the readPreference overload.
        if (auto stored = readPreference(store, QString::fromLatin1(row.key), std::type_identity<Value>{}))
            target = std::move(*stored);
    });
    return settings;
}
