/*
 * Holds the palette's key bindings as one constant table, which serves both the lookup of a
 * pressed key and the key names shown in hints, so the two cannot drift apart.
 */
#include "ui/palette/palette_key_map.h"

#include <array>

namespace {

using M = ModifierMatch;
using S = KeyBinding<PaletteKey>;
constexpr unsigned kVimNormal = PaletteKeyState::vimNormal;

// Order matters: Return with the command modifier must stand before the Return row for any
// modifiers, or accept would never be reached. A 0 asks for no state flag; j, k and i need
// vimNormal, so they remain ordinary letters while the user types a search.
const std::array kMap{
    S{Qt::Key_Escape, M::any, 0, PaletteKey::escape},
    S{Qt::Key_J, M::plain, kVimNormal, PaletteKey::down},
    S{Qt::Key_K, M::plain, kVimNormal, PaletteKey::up},
    S{Qt::Key_I, M::plain, kVimNormal, PaletteKey::insertMode},
    S{Qt::Key_Down, M::any, 0, PaletteKey::down},
    S{Qt::Key_Up, M::any, 0, PaletteKey::up},
    // Focus never moves by Tab: both directions chain.
    S{Qt::Key_Tab, M::any, 0, PaletteKey::chain},
    S{Qt::Key_Backtab, M::any, 0, PaletteKey::chain},
    S{Qt::Key_Y, M::command, 0, PaletteKey::redo},
    S{Qt::Key_Z, M::commandShift, 0, PaletteKey::redo},
    S{Qt::Key_Z, M::command, 0, PaletteKey::undo},
    // The keypad's Enter (Qt::Key_Enter) is deliberately not matched.
    S{Qt::Key_Return, M::command, 0, PaletteKey::accept, "Enter"},
    S{Qt::Key_Return, M::any, 0, PaletteKey::select, "Enter"},
};

} // namespace

std::span<const KeyBinding<PaletteKey>> paletteKeyMap() {
    return kMap;
}

QString paletteKeyLabel(PaletteKey action) {
    return keyLabel(paletteKeyMap(), action);
}
