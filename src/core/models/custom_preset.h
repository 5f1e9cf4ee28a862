#pragma once

#include "core/models/model_tier.h"
#include "core/utils/result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// A user-defined AI transform: a named instruction with a model tier and an
// optional reference file that is read on every run.
struct CustomPreset {
    QString id;
    QString name;
    QString instruction;
    ModelTier tier = ModelTier::standard;
    std::optional<QString> referenceFile;

    // Same id with the given name, instruction and tier. The reference file is
    // dropped when clearReferenceFile is set, replaced when a path is given,
    // and kept otherwise.
    CustomPreset copyWith(const QString& newName, const QString& newInstruction, ModelTier newTier,
                          const std::optional<QString>& newReferenceFile = std::nullopt,
                          bool clearReferenceFile = false) const;

    // The stored object: id, name, instruction, tier, then referenceFile only when linked.
    nlohmann::ordered_json toJson() const;
    // Rejects objects without a non-empty id, name and instruction; an unknown
    // tier reads as standard and a blank reference file as none.
    static Result<CustomPreset> fromJson(const nlohmann::ordered_json& json);

    bool operator==(const CustomPreset&) const = default;
};

size_t qHash(const CustomPreset& preset, size_t seed = 0) noexcept;

// "custom.preset.<micros>", or the first of "<that>.2", "<that>.3", ... that is
// not taken yet, so presets created within the same microsecond stay distinct.
QString mintCustomPresetId(const QSet<QString>& existingIds, qint64 nowMicros);

// Presets whose id is taken by a built-in transform (possible only in
// hand-edited data) get the id followed by ".2", ".3", … , the first that
// neither the reserved ids nor another preset has, as minting does on a
// clash; the others keep theirs. The same stored data always gives the same
// ids, and nothing else about a preset changes.
QList<CustomPreset> remintReservedPresetIds(QList<CustomPreset> presets, const QSet<QString>& reservedIds);

// Reads the stored JSON array. Damaged data must never stop the program, so
// anything that is not an array gives the empty list and bad elements are skipped.
QList<CustomPreset> customPresetsFromStoredText(const QString& storedText);
// The compact JSON array of the presets, in list order.
QString customPresetsToStoredText(const QList<CustomPreset>& presets);

// Distinct reference-file paths of all presets, in order of first appearance.
QStringList linkedReferenceFiles(const QList<CustomPreset>& presets);
