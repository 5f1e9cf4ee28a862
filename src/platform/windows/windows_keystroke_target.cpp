/*
 * Reports the foreground window and brings an earlier one back to the front. Activation answers at
 * once if the window is already in front or no longer exists; otherwise it requests the switch and
 * polls, so true means the window was seen in front.
 */
#include "platform/windows/windows_keystroke_target.h"

#include "platform/windows/win32_input_port.h"

#include <QCoroTimer>
#include <algorithm>

WindowsKeystrokeTarget::WindowsKeystrokeTarget(std::chrono::milliseconds activationTimeout,
                                               std::chrono::milliseconds pollInterval)
    : m_activationTimeout(activationTimeout), m_pollInterval(pollInterval) {}

std::optional<KeystrokeTarget::WindowId> WindowsKeystrokeTarget::activeWindow() {
    const std::uint64_t window = win32_foreground::foregroundWindow();
    if (window == 0)
        return std::nullopt;
    return window;
}

QCoro::Task<bool> WindowsKeystrokeTarget::activate(WindowId window) {
    if (win32_foreground::foregroundWindow() == window)
        co_return true;
    if (!win32_foreground::windowExists(window))
        co_return false;
    win32_foreground::bringToForeground(window);
    // Copies only after the first wait, so a late resume needs nothing of this object.
    const auto timeout = m_activationTimeout;
    // A zero interval would never advance the waited total below, and the loop would not end.
    const auto interval = std::max(m_pollInterval, std::chrono::milliseconds(1));
    if (win32_foreground::foregroundWindow() == window)
        co_return true;
    // Counts requested sleeps, not measured time: 1000 ms at 20 ms gives at most 50 polls. A zero
    // timeout skips the loop.
    for (auto waited = std::chrono::milliseconds(0); waited < timeout; waited += interval) {
        co_await QCoro::sleepFor(interval);
        if (win32_foreground::foregroundWindow() == window)
            co_return true;
    }
    co_return false;
}

std::optional<WindowClass> WindowsKeystrokeTarget::windowClass(WindowId) {
    return std::nullopt;
}

std::unique_ptr<KeystrokeTarget> KeystrokeTarget::forPlatform() {
    return std::make_unique<WindowsKeystrokeTarget>();
}
