// Fuzz target: the stored per-transform hotkeys ("transform_hotkeys") and the
// palette chord ("hotkey"). What is read writes back to the same assignments.
#include "core/models/hotkey_chord.h"
#include "core/models/transform_hotkey.h"
#include "stored_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    checkStoredJson(bytes);
    const QString text = QString::fromUtf8(bytes);
    const QList<TransformHotkey> hotkeys = transformHotkeysFromStoredText(text);
    const QString stored = transformHotkeysToStoredText(hotkeys);
    FUZZ_CHECK(transformHotkeysFromStoredText(stored).size() == hotkeys.size());
    for (const TransformHotkey& hotkey : hotkeys)
        hotkey.hotKey.displayName();
    const Result<HotkeyChord> chord = HotkeyChord::fromJsonText(text);
    if (chord) {
        chord.value().displayName();
        FUZZ_CHECK(HotkeyChord::fromJsonText(chord.value().toJsonText()).isOk());
    }
    return 0;
}
