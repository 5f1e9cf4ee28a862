#pragma once

#include "ui/widgets/key_map.h"

#include <span>

// What a key does in the editor's navigator (its search field and list).
enum class EditorKey { escape, focusSearch, down, up, expand, collapse, activate };

// The navigator's state flags the key map asks about.
namespace EditorKeyState {
enum : unsigned {
    vimMode = 1u << 0,
    // Vim mode is on and the search field does not have the focus.
    vimNavigation = 1u << 1,
    outsideSearch = 1u << 2,
    // The list shows at least one row.
    hasRows = 1u << 3,
};
} // namespace EditorKeyState

// The navigator's keys, first match wins.
std::span<const KeyBinding<EditorKey>> editorKeyMap();
