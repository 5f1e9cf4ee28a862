#pragma once

#include "core/models/hotkey_chord.h"
#include "core/utils/result.h"

#include <QtGlobal>

// What RegisterHotKey needs for a chord: the MOD_* flags (MOD_NOREPEAT
// included, so holding the chord does not fire it again and again) and the
// virtual-key code.
struct WindowsHotkeyCode {
    quint32 modifiers = 0;
    quint32 virtualKey = 0;
};

// MOD_NOREPEAT: only the first press of a held chord is reported.
inline constexpr quint32 kWindowsModNoRepeat = 0x4000;

// Maps a chord through the key tables. Fails for keys without a virtual-key
// code and for Caps Lock or Fn, which RegisterHotKey cannot require; ignoring
// them would grab a broader chord than the user chose.
Result<WindowsHotkeyCode> windowsHotkeyCodeFor(const HotkeyChord& chord);
