/*
 * Answers each question about windows with none or false at once, without asking a window system.
 */
#include "platform/keystroke_target.h"

std::optional<KeystrokeTarget::WindowId> NoKeystrokeTarget::activeWindow() {
    return std::nullopt;
}

QCoro::Task<bool> NoKeystrokeTarget::activate(WindowId) {
    co_return false;
}

std::optional<WindowClass> NoKeystrokeTarget::windowClass(WindowId) {
    return std::nullopt;
}
