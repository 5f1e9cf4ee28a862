#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>
#include <optional>
#include <span>

// Which modifiers a key binding accepts.
enum class ModifierMatch {
    // Whatever is held.
    any,
    // None of Ctrl, Meta, Shift and Alt.
    plain,
    // Ctrl (or Meta), whatever else is held.
    command,
    // Ctrl (or Meta) together with Shift.
    commandShift,
};

bool modifiersMatch(ModifierMatch match, Qt::KeyboardModifiers modifiers);

// One row of a screen's key map: the key, the modifiers it accepts, the
// state flags it needs, all of them (each screen names its own flags), and what
// it does. The first row that matches wins.
template <typename Action> struct KeyBinding {
    int key;
    ModifierMatch modifiers;
    unsigned needs;
    Action action;
    // How hints name the key when it is not the key's own name (Return is
    // "Enter" to users); null for the key's own name.
    const char* label = nullptr;
};

// The action of the first row matching the key, its modifiers and the
// screen's current state flags.
template <typename Action>
std::optional<Action> lookUpKey(std::span<const KeyBinding<Action>> map, int key, Qt::KeyboardModifiers modifiers,
                                unsigned state) {
    for (const KeyBinding<Action>& row : map) {
        if (row.key == key && (row.needs & ~state) == 0 && modifiersMatch(row.modifiers, modifiers))
            return row.action;
    }
    return std::nullopt;
}

QString keyLabelOf(int key, ModifierMatch modifiers, const char* label);

// How hints name the chord of an action's first row ("Ctrl+Z"); empty when
// the action has no row.
template <typename Action> QString keyLabel(std::span<const KeyBinding<Action>> map, Action action) {
    for (const KeyBinding<Action>& row : map) {
        if (row.action == action)
            return keyLabelOf(row.key, row.modifiers, row.label);
    }
    return {};
}
