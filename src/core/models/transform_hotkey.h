#pragma once

#include "core/models/hotkey_chord.h"
#include "core/utils/result.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// A transform bound to a global hotkey of its own.
struct TransformHotkey {
    QString transformId;
    HotkeyChord hotKey;
    // Run without showing the palette where possible.
    bool skipPreview = false;

    // {"transformId":…, "hotKey":{chord}, "skipPreview":…}
    nlohmann::ordered_json toJson() const;
    // Fails with "Invalid TransformHotkey JSON" unless transformId is a
    // non-empty string and hotKey an object, and with "Invalid TransformHotkey
    // hotKey" when the chord cannot be read. skipPreview is set only by a JSON true.
    static Result<TransformHotkey> fromJson(const nlohmann::ordered_json& json);

    bool operator==(const TransformHotkey&) const = default;
};

// Preference key of the assignment list.
inline constexpr const char* kTransformHotkeysKey = "transform_hotkeys";

// Reads the stored list. A damaged list must not stop the program: an absent,
// empty, undecodable or non-array text is the empty list, and elements that
// cannot be read are skipped one by one.
QList<TransformHotkey> transformHotkeysFromStoredText(const std::optional<QString>& storedText);
// The compact JSON array of the assignments, in list order.
QString transformHotkeysToStoredText(const QList<TransformHotkey>& hotkeys);
