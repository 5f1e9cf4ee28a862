#pragma once

#include "core/models/hotkey_chord.h"
#include "core/utils/result.h"

#include <QString>

// The chord as GNOME writes a key binding (the GTK accelerator notation that
// its custom shortcuts keep in "binding"): the modifiers <Control>, <Shift>,
// <Alt> and <Super>, in that order and each once, then the key's keysym name.
// Ctrl+Shift+Comma is "<Control><Shift>comma", Meta+A "<Super>a", Alt+F4
// "<Alt>F4". Fails with a readable reason for Caps Lock or Fn as a modifier,
// for a modifier key alone and for a key no table knows.
Result<QString> gnomeAccelerator(const HotkeyChord& chord);
