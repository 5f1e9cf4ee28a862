#pragma once

#include "core/models/custom_preset.h"
#include "core/utils/state_notifier.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class PreferenceStore;

// The user's presets in order of creation,
// stored as one JSON array text under "custom_presets". Every change
// publishes the new list first and then writes the whole array.
class CustomPresetsNotifier final : public StateNotifier<QList<CustomPreset>> {
    Q_OBJECT
public:
    using MicrosClock = std::function<qint64()>;

    // `nowMicros` mints ids; tests pass a fixed clock. `reservedIds` are the
    // built-in transforms' ids: a stored preset that claims one is given a
    // fresh id (see remintReservedPresetIds) so it can still be listed and run.
    explicit CustomPresetsNotifier(PreferenceStore& store, MicrosClock nowMicros = {}, QSet<QString> reservedIds = {},
                                   QObject* parent = nullptr);

    // Trims name and instruction, mints the id, appends and saves; returns the new preset.
    CustomPreset add(const QString& name, const QString& instruction, const std::optional<QString>& referenceFile,
                     ModelTier tier);
    // Replaces every preset with the same id in place.
    void update(const CustomPreset& preset);
    // Removes every preset with that id.
    void remove(const QString& id);
    // Distinct reference-file paths, in order of first appearance.
    QStringList linkedReferenceFiles() const;

private:
    void publishAndStore(QList<CustomPreset> presets);
    PreferenceStore& m_store;
    MicrosClock m_nowMicros;
    QSet<QString> m_reservedIds;
};
