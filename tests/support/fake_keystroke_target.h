#pragma once

#include "platform/keystroke_target.h"

#include <QList>

// A focused window the test sets, and activation that succeeds or fails as
// the test says. Activation requests are recorded.
class FakeKeystrokeTarget final : public KeystrokeTarget {
public:
    std::optional<WindowId> activeWindow() override { return active; }
    QCoro::Task<bool> activate(WindowId window) override;

    std::optional<WindowId> active;
    // Whether activate() makes the window active.
    bool activationSucceeds = true;
    QList<WindowId> activations;
};
