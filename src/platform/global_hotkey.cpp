/*
 * Answers each registration with the same failure; unregistering does nothing because no grab is
 * ever held.
 */
#include "platform/global_hotkey.h"

QCoro::Task<Result<std::monostate>> NoGlobalHotkey::registerHotkey(HotkeyChord, PressHandler) {
    co_return Result<std::monostate>::failure(QStringLiteral("global hotkeys are not available on this display"));
}

QCoro::Task<> NoGlobalHotkey::unregisterHotkey(HotkeyChord) {
    co_return;
}
