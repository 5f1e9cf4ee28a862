#pragma once

#include "core/models/hotkey_chord.h"
#include "core/utils/result.h"

#include <QString>

// The chord in the form the GlobalShortcuts portal takes as a shortcut's
// "preferred_trigger" (the XDG shortcuts format): the modifiers CTRL, ALT,
// SHIFT and LOGO, in that order and each once, then the key's xkbcommon
// keysym name, joined by "+": Ctrl+Shift+Comma is "CTRL+SHIFT+comma", Alt+F4
// "ALT+F4", Meta+A "LOGO+a". Fails with a readable reason for a key no table
// knows and for Caps Lock or Fn as a modifier, which the format cannot express.
Result<QString> portalShortcutTrigger(const HotkeyChord& chord);
