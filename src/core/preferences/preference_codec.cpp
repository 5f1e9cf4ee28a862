/*
 * Translates between typed settings and the plain JSON kinds the store holds. Numbers, flags and
 * strings pass straight to the matching getter or setter, while the enums and the hotkey chord are
 * first turned into an index, a name, a key or JSON text. The std::type_identity argument carries
 * no data and only selects the overload, because return types cannot. Writes change the store's
 * memory and leave the saving to the store.
 */
#include "core/preferences/preference_codec.h"

#include "core/preferences/preference_store.h"

#include <QSet>

std::optional<bool> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<bool>) {
    return store.getBool(key);
}

std::optional<qint64> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<qint64>) {
    return store.getInt(key);
}

std::optional<double> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<double>) {
    return store.getDouble(key);
}

std::optional<QString> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<QString>) {
    return store.getString(key);
}

std::optional<QStringList> readPreference(const PreferenceStore& store, const QString& key,
                                          std::type_identity<QStringList>) {
    const std::optional<QStringList> stored = store.getStrings(key);
    // A missing key or a non-array is none, so the default stays; an empty array is a real value
    // and comes back as an empty list.
    if (!stored)
        return std::nullopt;
    QStringList texts;
    // The set only answers whether a text came before, while the list keeps the order of first
    // appearance: b, a, b reads as b, a.
    QSet<QString> seen;
    for (const QString& text : *stored) {
        if (!seen.contains(text)) {
            seen.insert(text);
            texts.append(text);
        }
    }
    return texts;
}

std::optional<ThemeMode> readPreference(const PreferenceStore& store, const QString& key,
                                        std::type_identity<ThemeMode>) {
    if (const std::optional<qint64> index = store.getInt(key))
        return themeModeFromIndex(*index);
    return std::nullopt;
}

std::optional<PalettePosition> readPreference(const PreferenceStore& store, const QString& key,
                                              std::type_identity<PalettePosition>) {
    // A missing key or a non-string value gives none before any name is looked up, so the caller's
    // default applies.
    if (const std::optional<QString> name = store.getString(key))
        return palettePositionFromName(name);
    return std::nullopt;
}

std::optional<HotkeyChord> readPreference(const PreferenceStore& store, const QString& key,
                                          std::type_identity<HotkeyChord>) {
    const std::optional<QString> text = store.getString(key);
    if (!text)
        return std::nullopt;
    Result<HotkeyChord> chord = HotkeyChord::fromJsonText(*text);
    // Text that does not parse as a chord is treated like a missing key; the error itself is
    // dropped.
    if (!chord)
        return std::nullopt;
    return std::move(chord).value();
}

std::optional<ModelTier> readPreference(const PreferenceStore& store, const QString& key,
                                        std::type_identity<ModelTier>) {
    if (const std::optional<QString> name = store.getString(key))
        return modelTierFromKey(*name);
    return std::nullopt;
}

void writePreference(PreferenceStore& store, const QString& key, bool value) {
    store.setBool(key, value);
}

void writePreference(PreferenceStore& store, const QString& key, qint64 value) {
    store.setInt(key, value);
}

void writePreference(PreferenceStore& store, const QString& key, double value) {
    store.setDouble(key, value);
}

void writePreference(PreferenceStore& store, const QString& key, const QString& value) {
    store.setString(key, value);
}

void writePreference(PreferenceStore& store, const QString& key, const QStringList& value) {
    store.setStringList(key, value);
}

void writePreference(PreferenceStore& store, const QString& key, ThemeMode value) {
    store.setInt(key, themeModeIndex(value));
}

void writePreference(PreferenceStore& store, const QString& key, PalettePosition value) {
    store.setString(key, palettePositionName(value));
}

void writePreference(PreferenceStore& store, const QString& key, const HotkeyChord& value) {
    store.setString(key, value.toJsonText());
}

void writePreference(PreferenceStore& store, const QString& key, ModelTier value) {
    store.setString(key, modelTierKey(value));
}

void removePreference(PreferenceStore& store, const QString& key) {
    // Erasing the key, rather than storing a null, makes contains() false afterwards, which is how
    // an optional setting records none.
    store.remove(key);
}
