/*
 * Holds the navigator's key bindings as one constant table, read from top to bottom. An entry
 * joins a key, a modifier rule, the state flags it needs and the resulting action.
 */
#include "ui/editor/editor_key_map.h"

#include <array>

namespace {

using M = ModifierMatch;
using K = KeyBinding<EditorKey>;
constexpr unsigned kVim = EditorKeyState::vimMode;
// Letters need Vim navigation, not just Vim mode, so that they can still be typed in the search
// field.
constexpr unsigned kVimNav = EditorKeyState::vimNavigation | EditorKeyState::hasRows;
constexpr unsigned kRows = EditorKeyState::hasRows;
constexpr unsigned kListRows = EditorKeyState::outsideSearch | EditorKeyState::hasRows;

const std::array kMap{
    K{Qt::Key_Escape, M::any, kVim, EditorKey::escape},
    K{Qt::Key_I, M::plain, EditorKeyState::vimNavigation, EditorKey::focusSearch},
    K{Qt::Key_Down, M::any, kRows, EditorKey::down},
    K{Qt::Key_J, M::plain, kVimNav, EditorKey::down},
    K{Qt::Key_Up, M::any, kRows, EditorKey::up},
    K{Qt::Key_K, M::plain, kVimNav, EditorKey::up},
    // In the search field the arrows move its text cursor.
    K{Qt::Key_Right, M::any, kListRows, EditorKey::expand},
    K{Qt::Key_L, M::plain, kVimNav, EditorKey::expand},
    K{Qt::Key_Left, M::any, kListRows, EditorKey::collapse},
    K{Qt::Key_H, M::plain, kVimNav, EditorKey::collapse},
    K{Qt::Key_Return, M::any, kRows, EditorKey::activate},
    K{Qt::Key_Enter, M::any, kRows, EditorKey::activate},
};

} // namespace

// The span views the constant array above, so it stays valid for the whole run of the program.
std::span<const KeyBinding<EditorKey>> editorKeyMap() {
    return kMap;
}
