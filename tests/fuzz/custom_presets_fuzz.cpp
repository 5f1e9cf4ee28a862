// Fuzz target: the stored preset list ("custom_presets"). Whatever is read
// writes back to a text that reads as the same presets.
#include "core/models/custom_preset.h"
#include "stored_file_check.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    checkStoredJson(bytes);
    const QSet<QString> builtIns = {QStringLiteral("case.upper"), QStringLiteral("custom.instruction")};
    const QList<CustomPreset> presets =
        remintReservedPresetIds(customPresetsFromStoredText(QString::fromUtf8(bytes)), builtIns);
    for (const CustomPreset& preset : presets)
        FUZZ_CHECK(!builtIns.contains(preset.id));
    const QString stored = customPresetsToStoredText(presets);
    FUZZ_CHECK(customPresetsFromStoredText(stored) == presets);
    linkedReferenceFiles(presets);
    return 0;
}
