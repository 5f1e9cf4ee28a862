#pragma once

#include "platform/keystroke_target.h"

#include <chrono>

// The foreground window of Windows (GetForegroundWindow), and reactivation
// through SetForegroundWindow. Windows may refuse the switch when another
// program has received input since, which is why the outcome is checked.
class WindowsKeystrokeTarget final : public KeystrokeTarget {
public:
    explicit WindowsKeystrokeTarget(std::chrono::milliseconds activationTimeout = std::chrono::milliseconds(1000),
                                    std::chrono::milliseconds pollInterval = std::chrono::milliseconds(20));

    std::optional<WindowId> activeWindow() override;
    QCoro::Task<bool> activate(WindowId window) override;
    // None: Windows consoles copy with Ctrl+C while text is selected, so
    // they keep the ordinary copy and paste (see windows_primary_selection.cpp).
    std::optional<WindowClass> windowClass(WindowId window) override;

private:
    std::chrono::milliseconds m_activationTimeout;
    std::chrono::milliseconds m_pollInterval;
};
