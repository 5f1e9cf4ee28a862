#pragma once

#include "platform/keystroke_simulator.h"
#include "platform/windows/windows_input_records.h"

#include <chrono>
#include <memory>

// Copy and paste on Windows through the input queue: release whatever
// modifiers the hotkey left down (otherwise Ctrl+C would arrive as, say,
// Ctrl+Shift+C), give the target a moment to see the releases, then send the
// Ctrl combination as one batch.
class WindowsKeystrokeSimulator final : public KeystrokeSimulator {
public:
    explicit WindowsKeystrokeSimulator(std::unique_ptr<WindowsInputPort> port,
                                       std::chrono::milliseconds releaseSettleTime = std::chrono::milliseconds(20));

    QCoro::Task<> simulateCopy() override;
    QCoro::Task<> simulatePaste() override;
    // Built and sent like the copy and paste. Nothing calls it on Windows
    // today: no window is taken for a terminal there.
    QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) override;

private:
    QCoro::Task<> _sendModifiedCombo(std::uint16_t key);
    QCoro::Task<> _sendChordAfterRelease(std::vector<windows_input::KeyEvent> events);
    static void _releaseHeldModifiers(WindowsInputPort& port);
    static void _sendKeyCombo(WindowsInputPort& port, std::uint16_t key);
    static bool _isKeyDown(WindowsInputPort& port, std::uint16_t key);

    // Shared with the running sends, which hold on to it across their wait.
    std::shared_ptr<WindowsInputPort> m_port;
    std::chrono::milliseconds m_releaseSettleTime;
};
