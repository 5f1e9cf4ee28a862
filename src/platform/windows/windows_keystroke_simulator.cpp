/*
 * Sends copy, paste and terminal shortcuts as synthetic key input. Each of them first releases the
 * modifiers still held, then waits for the settle time, then sends the combination as one block.
 * Without the release, a Shift still held from a hotkey would turn Ctrl+C into Ctrl+Shift+C.
 */
#include "platform/windows/windows_keystroke_simulator.h"

#include <QCoroTimer>

using namespace windows_input;

WindowsKeystrokeSimulator::WindowsKeystrokeSimulator(std::unique_ptr<WindowsInputPort> port,
                                                     std::chrono::milliseconds releaseSettleTime)
    : m_port(std::move(port)), m_releaseSettleTime(releaseSettleTime) {}

QCoro::Task<> WindowsKeystrokeSimulator::simulateCopy() {
    return _sendModifiedCombo(kVkC);
}

QCoro::Task<> WindowsKeystrokeSimulator::simulatePaste() {
    return _sendModifiedCombo(kVkV);
}

QCoro::Task<> WindowsKeystrokeSimulator::_sendModifiedCombo(std::uint16_t key) {
    // This copy lives in the coroutine frame and keeps the port alive if the simulator is
    // destroyed during the wait. The code after the await therefore uses the local port, not
    // m_port.
    const std::shared_ptr<WindowsInputPort> port = m_port;
    _releaseHeldModifiers(*port);
    // Give the target a moment to see the releases before the combination.
    co_await QCoro::sleepFor(m_releaseSettleTime);
    _sendKeyCombo(*port, key);
}

QCoro::Task<> WindowsKeystrokeSimulator::simulateTerminalShortcut(TerminalShortcut shortcut) {
    switch (shortcut) {
    case TerminalShortcut::ctrlShiftC:
        return _sendChordAfterRelease(chordEvents({kVkControl, kVkShift}, kVkC));
    case TerminalShortcut::ctrlShiftV:
        return _sendChordAfterRelease(chordEvents({kVkControl, kVkShift}, kVkV));
    case TerminalShortcut::shiftInsert:
        break;
    }
    // Sends Shift down, Insert down with flag 1, Insert up with flags 3, Shift up.
    return _sendChordAfterRelease(chordEvents({kVkShift}, kVkInsert, kKeyEventExtendedKey));
}

// The events are taken by value because the coroutine still needs them after the wait, when the
// caller's temporary is gone.
QCoro::Task<> WindowsKeystrokeSimulator::_sendChordAfterRelease(std::vector<KeyEvent> events) {
    const std::shared_ptr<WindowsInputPort> port = m_port;
    _releaseHeldModifiers(*port);
    co_await QCoro::sleepFor(m_releaseSettleTime);
    port->sendInput(buildInputBlock(events));
}

void WindowsKeystrokeSimulator::_releaseHeldModifiers(WindowsInputPort& port) {
    const auto releases = heldModifierReleases([&port](std::uint16_t key) { return _isKeyDown(port, key); });
    if (releases.empty())
        return;
    port.sendInput(buildInputBlock(releases));
}

void WindowsKeystrokeSimulator::_sendKeyCombo(WindowsInputPort& port, std::uint16_t key) {
    port.sendInput(buildInputBlock(keyComboEvents(key)));
}

bool WindowsKeystrokeSimulator::_isKeyDown(WindowsInputPort& port, std::uint16_t key) {
    return isKeyDownState(port.asyncKeyState(key));
}
