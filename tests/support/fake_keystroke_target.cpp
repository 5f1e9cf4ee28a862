/*
 * Answers activation and window class from the fields a test fills; a failed activation is still
 * recorded but leaves active as it was.
 */
#include "fake_keystroke_target.h"

QCoro::Task<bool> FakeKeystrokeTarget::activate(WindowId window) {
    activations.append(window);
    if (activationSucceeds)
        active = window;
    co_return activationSucceeds;
}

std::optional<WindowClass> FakeKeystrokeTarget::windowClass(WindowId window) {
    const auto found = classes.find(window);
    if (found == classes.end())
        return std::nullopt;
    return found->second;
}
