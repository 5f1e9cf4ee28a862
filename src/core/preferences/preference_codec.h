#pragma once

#include "core/models/app_settings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

class PreferenceStore;

// How a value of each setting type is kept under one preference key. A read
// gives none when the key is missing or holds something the type cannot use,
// so the caller keeps its default; it never writes. One overload pair per
// type: a setting of a new type fails to compile until it has one.

std::optional<bool> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<bool>);
std::optional<qint64> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<qint64>);
std::optional<double> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<double>);
std::optional<QString> readPreference(const PreferenceStore& store, const QString& key, std::type_identity<QString>);
// The texts of an array, read tolerantly: other entries are skipped and a
// repeated text counts once, so a hand-edited file keeps its valid entries.
std::optional<QStringList> readPreference(const PreferenceStore& store, const QString& key,
                                          std::type_identity<QStringList>);
// Stored as its index (themeModeIndex).
std::optional<ThemeMode> readPreference(const PreferenceStore& store, const QString& key,
                                        std::type_identity<ThemeMode>);
// Stored as its value name; an unknown name reads as center.
std::optional<PalettePosition> readPreference(const PreferenceStore& store, const QString& key,
                                              std::type_identity<PalettePosition>);
// Stored as the chord's JSON text.
std::optional<HotkeyChord> readPreference(const PreferenceStore& store, const QString& key,
                                          std::type_identity<HotkeyChord>);
// Stored as the tier's key.
std::optional<ModelTier> readPreference(const PreferenceStore& store, const QString& key,
                                        std::type_identity<ModelTier>);

void writePreference(PreferenceStore& store, const QString& key, bool value);
void writePreference(PreferenceStore& store, const QString& key, qint64 value);
void writePreference(PreferenceStore& store, const QString& key, double value);
void writePreference(PreferenceStore& store, const QString& key, const QString& value);
void writePreference(PreferenceStore& store, const QString& key, const QStringList& value);
void writePreference(PreferenceStore& store, const QString& key, ThemeMode value);
void writePreference(PreferenceStore& store, const QString& key, PalettePosition value);
void writePreference(PreferenceStore& store, const QString& key, const HotkeyChord& value);
void writePreference(PreferenceStore& store, const QString& key, ModelTier value);
void removePreference(PreferenceStore& store, const QString& key);

// An optional setting is its value when one is stored and usable, else none;
// none is written by removing the key.
template <typename T>
std::optional<std::optional<T>> readPreference(const PreferenceStore& store, const QString& key,
                                               std::type_identity<std::optional<T>>) {
    if (std::optional<T> value = readPreference(store, key, std::type_identity<T>{}))
        return std::optional<std::optional<T>>(std::move(value));
    return std::nullopt;
}

template <typename T> void writePreference(PreferenceStore& store, const QString& key, const std::optional<T>& value) {
    if (value)
        writePreference(store, key, *value);
    else
        removePreference(store, key);
}
