#pragma once

#include "platform/keystroke_simulator.h"

#include <chrono>

typedef struct _XDisplay Display;

// Copy and paste on X11 through XTest, on the toolkit's own connection.
//
// Two things stand between a global hotkey and a working Ctrl+C. The hotkey's
// passive grab turns active while its keys are down, so synthetic keys would
// be delivered to us instead of the focused program; and the user's fingers
// are usually still on the hotkey's modifiers. So we first end our keyboard
// grab and release every key the server still sees as pressed.
//
// Terminals get their own keys instead (simulateTerminalShortcut), sent the
// same way.
//
// The letter is sent by the key code that carries the Latin c or v keysym, not
// by the keysym of the current layout: programs match Ctrl shortcuts on the
// Latin layout, so this works under Cyrillic, Greek or Dvorak layouts too.
class X11KeystrokeSimulator final : public KeystrokeSimulator {
public:
    explicit X11KeystrokeSimulator(Display* display,
                                   std::chrono::milliseconds releaseSettleTime = std::chrono::milliseconds(20));

    QCoro::Task<> simulateCopy() override;
    QCoro::Task<> simulatePaste() override;
    QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) override;

    // A simulator on the toolkit's X connection, or none when the application
    // does not run on X11 or the server lacks XTest.
    static std::unique_ptr<X11KeystrokeSimulator> fromApplication();

private:
    // Ctrl (and Shift when asked) with the key that carries the Latin letter.
    QCoro::Task<> _sendModifiedCombo(unsigned long latinKeysym, unsigned int fallbackKeycode, bool withShift);
    QCoro::Task<> _sendShiftInsert();

    Display* m_display;
    std::chrono::milliseconds m_releaseSettleTime;
};
