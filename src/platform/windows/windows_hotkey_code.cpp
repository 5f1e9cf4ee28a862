/*
 * Translates a chord into the flags and virtual-key code that RegisterHotKey takes, with the key
 * table supplying the key and windowsModifierFlag each modifier. The first part that has no
 * Windows counterpart ends the translation with an error message, so a partly translated chord is
 * not returned.
 */
#include "platform/windows/windows_hotkey_code.h"

#include "core/models/key_tables.h"

Result<WindowsHotkeyCode> windowsHotkeyCodeFor(const HotkeyChord& chord) {
    const KeyInfo* info = chord.key.info();
    if (!info)
        return Result<WindowsHotkeyCode>::failure(QString::fromLatin1(kInvalidKeyboardKeyMessage));
    if (info->windowsVirtualKey == 0) {
        return Result<WindowsHotkeyCode>::failure(
            QStringLiteral("the key %1 cannot be used in a global hotkey on Windows")
                .arg(QString::fromUtf8(info->displayName)));
    }
    WindowsHotkeyCode code;
    code.virtualKey = info->windowsVirtualKey;
    code.modifiers = kWindowsModNoRepeat;
    // A chord without a modifier list counts as one with an empty list and keeps just the
    // no-repeat flag.
    for (HotkeyModifier modifier : chord.modifiers.value_or(QList<HotkeyModifier>())) {
        const quint32 flag = windowsModifierFlag(modifier);
        if (flag == 0) {
            return Result<WindowsHotkeyCode>::failure(
                QStringLiteral("the modifier %1 cannot be part of a global hotkey on Windows")
                    .arg(hotkeyModifierDisplayName(modifier)));
        }
        code.modifiers |= flag;
    }
    return Result<WindowsHotkeyCode>::success(code);
}
