/*
 * Turns custom presets into stored JSON text and back, and keeps their ids distinct from existing
 * or reserved ones. Loading parses the text as an array and passes each element to fromJson, which
 * rejects an element without an id, name or instruction but tolerates a bad tier or reference
 * file. Saving goes the other way through toJson, so a new field has to be added to both, and to
 * copyWith and qHash as well.
 */
#include "core/models/custom_preset.h"
#include "core/utils/stored_json.h"

#include "core/utils/ecma_text.h"
#include "core/utils/user_file.h"

#include <QHashFunctions>

namespace {

const QString kInvalidJson = QStringLiteral("Invalid CustomPreset JSON");

// The text under key when it is a non-empty JSON string.
std::optional<QString> nonEmptyText(const nlohmann::ordered_json& json, const char* key) {
    // A missing key, a value of another type and an empty string all give none, so the caller
    // needs a single check. Text made only of spaces is not trimmed and counts as present.
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    QString text = stored_json::fromUtf8String(it->get_ref<const std::string&>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// The id is carried over unchanged, so the copy still stands for the same preset.
CustomPreset CustomPreset::copyWith(const QString& newName, const QString& newInstruction, ModelTier newTier,
                                    const std::optional<QString>& newReferenceFile, bool clearReferenceFile) const {
    CustomPreset copy;
    copy.id = id;
    copy.name = newName;
    copy.instruction = newInstruction;
    copy.tier = newTier;
    // Clearing wins over a new file. With neither given the current file stays, so passing none
    // for the file alone does not unlink it.
    if (clearReferenceFile)
        copy.referenceFile = std::nullopt;
    else if (newReferenceFile)
        copy.referenceFile = newReferenceFile;
    else
        copy.referenceFile = referenceFile;
    return copy;
}

nlohmann::ordered_json CustomPreset::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = stored_json::toUtf8String(id);
    json["name"] = stored_json::toUtf8String(name);
    json["instruction"] = stored_json::toUtf8String(instruction);
    json["tier"] = stored_json::toUtf8String(modelTierKey(tier));
    // Without a linked file the key is left out rather than written as null.
    if (referenceFile)
        json["referenceFile"] = stored_json::toUtf8String(*referenceFile);
    return json;
}

Result<CustomPreset> CustomPreset::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return Result<CustomPreset>::failure(kInvalidJson);
    const std::optional<QString> id = nonEmptyText(json, "id");
    const std::optional<QString> name = nonEmptyText(json, "name");
    const std::optional<QString> instruction = nonEmptyText(json, "instruction");
    if (!id || !name || !instruction)
        return Result<CustomPreset>::failure(kInvalidJson);

    CustomPreset preset;
    preset.id = *id;
    preset.name = *name;
    preset.instruction = *instruction;

    // An unknown tier name becomes standard, while a missing or non-string tier keeps the value a
    // new CustomPreset starts with. Neither makes the preset fail to load.
    const auto tierIt = json.find("tier");
    if (tierIt != json.end() && tierIt->is_string())
        preset.tier = modelTierFromKey(stored_json::fromUtf8String(tierIt->get_ref<const std::string&>()))
                          .value_or(ModelTier::standard);

    const auto fileIt = json.find("referenceFile");
    if (fileIt != json.end() && fileIt->is_string()) {
        // A hand-written "~/notes.md" or relative path means the same file
        // to every run, whatever folder the program was started from.
        const QString path =
            user_file::absoluteUserPath(ecmaTrim(stored_json::fromUtf8String(fileIt->get_ref<const std::string&>())));
        // An empty path counts as no linked file, so a loaded preset never holds an empty
        // referenceFile.
        if (!path.isEmpty())
            preset.referenceFile = path;
    }
    return Result<CustomPreset>::success(std::move(preset));
}

// Whether a file is linked is hashed apart from its path, so that no file and an empty path feed
// different values into the hash.
size_t qHash(const CustomPreset& preset, size_t seed) noexcept {
    return qHashMulti(seed, preset.id, preset.name, preset.instruction, static_cast<int>(preset.tier),
                      preset.referenceFile.has_value(), preset.referenceFile.value_or(QString()));
}

// With nowMicros 1000 the first choice is "custom.preset.1000"; if that is taken,
// "custom.preset.1000.2" is tried, then ".3" and so on. The loop ends because the set of existing
// ids is finite.
QString mintCustomPresetId(const QSet<QString>& existingIds, qint64 nowMicros) {
    const QString base = QStringLiteral("custom.preset.") + QString::number(nowMicros);
    if (!existingIds.contains(base))
        return base;
    for (qint64 suffix = 2;; ++suffix) {
        QString candidate = base + QLatin1Char('.') + QString::number(suffix);
        if (!existingIds.contains(candidate))
            return candidate;
    }
}

// Only presets whose id is reserved get a new one; the others keep theirs, even when two of them
// share an id.
QList<CustomPreset> remintReservedPresetIds(QList<CustomPreset> presets, const QSet<QString>& reservedIds) {
    QSet<QString> taken = reservedIds;
    // The ids of all presets are collected before any is changed, so a new id cannot clash with a
    // preset further down the list. With "a" reserved and presets "a" and "a.2", the first becomes
    // "a.3" and the second stays.
    for (const CustomPreset& preset : presets)
        taken.insert(preset.id);
    for (CustomPreset& preset : presets) {
        if (!reservedIds.contains(preset.id))
            continue;
        for (qint64 suffix = 2;; ++suffix) {
            QString candidate = preset.id + QLatin1Char('.') + QString::number(suffix);
            if (!taken.contains(candidate)) {
                // Recorded at once, so a second preset with the same reserved id moves on to the
                // next suffix.
                taken.insert(candidate);
                preset.id = std::move(candidate);
                break;
            }
        }
    }
    return presets;
}

QList<CustomPreset> customPresetsFromStoredText(const QString& storedText) {
    QList<CustomPreset> presets;
    if (storedText.isEmpty())
        return presets;
    const nlohmann::ordered_json json = stored_json::parseStoredOrDiscard(storedText);
    if (json.is_discarded() || !json.is_array())
        return presets;
    for (const nlohmann::ordered_json& element : json) {
        // An element that fails is skipped on its own, and the remaining presets still load in
        // their stored order.
        Result<CustomPreset> preset = CustomPreset::fromJson(element);
        if (preset)
            presets.append(std::move(preset).value());
    }
    return presets;
}

QString customPresetsToStoredText(const QList<CustomPreset>& presets) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const CustomPreset& preset : presets)
        array.push_back(preset.toJson());
    // Replace rather than throw should a text ever carry bytes that are not UTF-8.
    return stored_json::fromUtf8String(array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Lists each path once, in the order of first appearance. Paths are compared as exact text, so two
// spellings of the same file count as two.
QStringList linkedReferenceFiles(const QList<CustomPreset>& presets) {
    QStringList paths;
    for (const CustomPreset& preset : presets) {
        if (preset.referenceFile && !paths.contains(*preset.referenceFile))
            paths.append(*preset.referenceFile);
    }
    return paths;
}
