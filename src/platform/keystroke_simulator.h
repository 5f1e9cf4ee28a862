#pragma once

#include "platform/terminal_profile.h"

#include <QCoroTask>
#include <memory>

// Sends the copy and paste shortcuts to whichever window has the keyboard
// focus. The application never reads another program's selection directly:
// it makes that program copy (or paste) through its own shortcut handling.
class KeystrokeSimulator {
public:
    virtual ~KeystrokeSimulator() = default;

    // Lets go of every key the user may still hold from the hotkey that started
    // the capture, waits briefly so the focused program sees them released, then
    // sends Ctrl+C. Completes once the last synthetic key event has been sent.
    virtual QCoro::Task<> simulateCopy() = 0;
    // The same with Ctrl+V.
    virtual QCoro::Task<> simulatePaste() = 0;
    // The same with a terminal's own copy or paste key, sent where Ctrl+C and
    // Ctrl+V must not go.
    virtual QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) = 0;
    // False where no key can be sent at all: a result then stays on the
    // clipboard for the user to paste.
    virtual bool canSendKeys() const { return true; }

    // The backend of the running window system, or one that sends nothing where
    // synthetic input is not available (the offscreen platform, no XTest).
    static std::unique_ptr<KeystrokeSimulator> forPlatform();
};

// Sends nothing; completes at once.
class NoKeystrokeSimulator final : public KeystrokeSimulator {
public:
    QCoro::Task<> simulateCopy() override;
    QCoro::Task<> simulatePaste() override;
    QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) override;
    bool canSendKeys() const override { return false; }
};
