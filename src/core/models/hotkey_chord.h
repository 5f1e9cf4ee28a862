#pragma once

#include "core/models/key_tables.h"
#include "core/utils/result.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The key of a chord: a logical key (named by meaning, only the built-in
// default uses one) or a physical key (named by position as its USB HID usage,
// what the recorder produces).
struct KeyboardKey {
    enum class Kind { logical, physical };

    Kind kind = Kind::physical;
    quint64 code = 0; // logical key id, or kHidKeyboardPage | usage

    static KeyboardKey logical(quint64 logicalId) { return {Kind::logical, logicalId}; }
    static KeyboardKey physical(quint32 usage) { return {Kind::physical, usage}; }

    bool isLogical() const { return kind == Kind::logical; }
    bool isPhysical() const { return kind == Kind::physical; }
    // The table row of this key, or nullptr for an id no table knows.
    const KeyInfo* info() const;

    bool operator==(const KeyboardKey&) const = default;
};

enum class HotkeyScope { system, inapp };

// "system" / "inapp".
QString hotkeyScopeName(HotkeyScope scope);
std::optional<HotkeyScope> hotkeyScopeFromName(QStringView name);

// A hotkey: modifiers plus one key, registered system-wide. The identifier
// routes the facility's key events; it does not take part in chord equality.
struct HotkeyChord {
    QString identifier;
    KeyboardKey key;
    // None is distinct from an empty list on disk ("modifiers": null vs []);
    // both mean "no modifier" when comparing chords.
    std::optional<QList<HotkeyModifier>> modifiers;
    HotkeyScope scope = HotkeyScope::system;

    // A chord with a fresh random (version 4) identifier.
    static HotkeyChord create(KeyboardKey key, std::optional<QList<HotkeyModifier>> modifiers,
                              HotkeyScope scope = HotkeyScope::system);
    // Ctrl+Shift+Comma on the logical comma key, with a fresh identifier on every call.
    static HotkeyChord defaultChord();

    bool hasModifiers() const { return modifiers && !modifiers->isEmpty(); }

    // {"identifier":…, "key":{"keyId"|"usageCode":…}, "modifiers":[…]|null, "scope":…}
    nlohmann::ordered_json toJson() const;
    // The compact JSON text of toJson(), as preferences hold it.
    QString toJsonText() const;

    // Reads a decoded object. Unknown keys fail with "Invalid keyboard key";
    // unknown modifier or scope names fail the whole chord. A missing scope is
    // system, missing/null modifiers are none, a missing identifier gets a new one.
    // The older form that names the key in "keyCode" (e.g. "keyK") is accepted.
    static Result<HotkeyChord> fromJson(const nlohmann::ordered_json& json);
    // Decodes `text` first; anything but a JSON object fails.
    static Result<HotkeyChord> fromJsonText(const QString& text);

    // "Ctrl+Shift+Comma": modifiers as stored, then the key.
    QString displayName() const;

    // Field-wise equality, identifier included (record equality, not chord equality).
    bool operator==(const HotkeyChord&) const = default;
};

// The error text and code of a chord whose key no table knows.
inline constexpr const char* kInvalidKeyboardKeyMessage = "Invalid keyboard key";
inline constexpr const char* kInvalidKeyboardKeyCode = "invalid_keyboard_key";

// What identifies the chord's key when comparing chords: the HID usage of its
// physical key as decimal text, "logical:<id>" for a logical key with no
// physical counterpart, none when the key is unknown altogether.
std::optional<QString> canonicalHotkeyKey(const HotkeyChord& chord);

// Same modifier set (order and repeats ignored, none = empty) and same canonical
// key. Identifier and scope do not matter. Used to find conflicting chords.
bool hotKeyChordEquals(const HotkeyChord& a, const HotkeyChord& b);
