#include "fake_keystroke_target.h"

QCoro::Task<bool> FakeKeystrokeTarget::activate(WindowId window) {
    activations.append(window);
    if (activationSucceeds)
        active = window;
    co_return activationSucceeds;
}
