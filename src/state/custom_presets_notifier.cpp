/*
 * Keeps the preset list in memory and mirrors it to the preference store as one text. Changes copy
 * the current list, edit the copy and pass it to publishAndStore(), which replaces the value and
 * writes it whole.
 */
#include "state/custom_presets_notifier.h"

#include "core/preferences/preference_store.h"

#include "core/utils/ecma_text.h"

#include <QSet>
#include <chrono>

namespace {

const QString kPresetsKey = QStringLiteral("custom_presets");

qint64 systemMicros() {
    using namespace std::chrono;
    // Whole microseconds since the epoch: 1.5 seconds after it gives 1500000.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

CustomPresetsNotifier::CustomPresetsNotifier(PreferenceStore& store, MicrosClock nowMicros, QSet<QString> reservedIds,
                                             QObject* parent)
    : StateNotifier({}, parent), m_store(store), m_nowMicros(nowMicros ? std::move(nowMicros) : systemMicros),
      m_reservedIds(std::move(reservedIds)) {
    // Read only: a fixed-up id reaches the file with the next change, not now.
    if (const std::optional<QString> stored = m_store.getString(kPresetsKey))
        setValue(remintReservedPresetIds(customPresetsFromStoredText(*stored), m_reservedIds));
}

CustomPreset CustomPresetsNotifier::add(const QString& name, const QString& instruction,
                                        const std::optional<QString>& referenceFile, ModelTier tier) {
    // The new id must clash neither with a reserved id nor with a preset already in the list, so
    // both sets are passed to the minting.
    QSet<QString> existingIds = m_reservedIds;
    for (const CustomPreset& preset : value())
        existingIds.insert(preset.id);
    CustomPreset preset;
    preset.id = mintCustomPresetId(existingIds, m_nowMicros());
    preset.name = ecmaTrim(name);
    preset.instruction = ecmaTrim(instruction);
    preset.tier = tier;
    preset.referenceFile = referenceFile;
    QList<CustomPreset> presets = value();
    presets.append(preset);
    publishAndStore(std::move(presets));
    return preset;
}

// An unknown id leaves the list as it was, yet it is still published and written.
void CustomPresetsNotifier::update(const CustomPreset& preset) {
    QList<CustomPreset> presets = value();
    for (CustomPreset& existing : presets) {
        if (existing.id == preset.id)
            existing = preset;
    }
    publishAndStore(std::move(presets));
}

void CustomPresetsNotifier::remove(const QString& id) {
    QList<CustomPreset> presets = value();
    presets.removeIf([&id](const CustomPreset& preset) { return preset.id == id; });
    publishAndStore(std::move(presets));
}

QStringList CustomPresetsNotifier::linkedReferenceFiles() const {
    // The leading :: picks the free function; the bare name would find this member, which takes no
    // argument.
    return ::linkedReferenceFiles(value());
}

void CustomPresetsNotifier::publishAndStore(QList<CustomPreset> presets) {
    setValue(presets);
    m_store.setString(kPresetsKey, customPresetsToStoredText(presets));
}
