/*
 * Completes each simulated shortcut at once without sending a key, so callers need no special
 * case.
 */
#include "platform/keystroke_simulator.h"

QCoro::Task<> NoKeystrokeSimulator::simulateCopy() {
    co_return;
}

QCoro::Task<> NoKeystrokeSimulator::simulatePaste() {
    co_return;
}

QCoro::Task<> NoKeystrokeSimulator::simulateTerminalShortcut(TerminalShortcut) {
    co_return;
}
