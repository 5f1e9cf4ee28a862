#pragma once

#include "platform/keystroke_target.h"

#include <QList>
#include <map>

// A focused window the test sets, and activation that succeeds or fails as
// the test says. Activation requests are recorded. Windows have the WM_CLASS
// the test gives them in classes, and none otherwise.
class FakeKeystrokeTarget final : public KeystrokeTarget {
public:
    std::optional<WindowId> activeWindow() override { return active; }
    QCoro::Task<bool> activate(WindowId window) override;
    std::optional<WindowClass> windowClass(WindowId window) override;

    std::optional<WindowId> active;
    // Whether activate() makes the window active.
    bool activationSucceeds = true;
    QList<WindowId> activations;
    std::map<WindowId, WindowClass> classes;
};
