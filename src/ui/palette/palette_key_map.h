#pragma once

#include "ui/widgets/key_map.h"

#include <QString>
#include <span>

// What a key does in the palette.
enum class PaletteKey { escape, down, up, insertMode, chain, redo, undo, accept, select };

// The palette's state flags the key map asks about.
namespace PaletteKeyState {
enum : unsigned {
    // Vim mode is on, the search field does not have the focus and no
    // modifier is held.
    vimNormal = 1u << 0,
};
} // namespace PaletteKeyState

// The palette's keys, first match wins.
std::span<const KeyBinding<PaletteKey>> paletteKeyMap();

// How the hints name an action's key ("Ctrl+Z").
QString paletteKeyLabel(PaletteKey action);
