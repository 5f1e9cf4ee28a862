#pragma once

#include "platform/clipboard_sequence.h"
#include "platform/keystroke_simulator.h"
#include "platform/keystroke_target.h"
#include "platform/primary_selection.h"
#include "platform/system_clipboard.h"

#include <chrono>
#include <memory>

class WlrSession;

// The desktop backends on wlroots compositors (sway, Hyprland, labwc, river,
// Wayfire), over one shared WlrSession. They reach native Wayland and
// XWayland programs alike, whatever platform the toolkit itself runs on.

// Ctrl+C / Ctrl+V and the terminals' keys through the virtual keyboard.
class WlrKeystrokeSimulator final : public KeystrokeSimulator {
public:
    explicit WlrKeystrokeSimulator(std::shared_ptr<WlrSession> session,
                                   std::chrono::milliseconds settleTime = std::chrono::milliseconds(30));
    QCoro::Task<> simulateCopy() override;
    QCoro::Task<> simulatePaste() override;
    QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) override;

private:
    std::shared_ptr<WlrSession> m_session;
    std::chrono::milliseconds m_settleTime;
};

// The active window and re-activating it through the foreign-toplevel list;
// a window's app id stands in for both parts of its class.
class WlrKeystrokeTarget final : public KeystrokeTarget {
public:
    explicit WlrKeystrokeTarget(std::shared_ptr<WlrSession> session,
                                std::chrono::milliseconds activationTimeout = std::chrono::milliseconds(1000));
    std::optional<WindowId> activeWindow() override;
    QCoro::Task<bool> activate(WindowId window) override;
    std::optional<WindowClass> windowClass(WindowId window) override;

private:
    std::shared_ptr<WlrSession> m_session;
    std::chrono::milliseconds m_activationTimeout;
};

// The clipboard through data control, read and written without focus.
class WlrSystemClipboard final : public SystemClipboard {
public:
    explicit WlrSystemClipboard(std::shared_ptr<WlrSession> session);
    QCoro::Task<QString> text() override;
    QCoro::Task<ClipboardSnapshot> snapshot() override;
    void setText(const QString& text) override;
    void restore(const ClipboardSnapshot& snapshot) override;

private:
    std::shared_ptr<WlrSession> m_session;
};

// Counts the clipboard's changes as data control reports them.
class WlrClipboardSequence final : public ClipboardSequence {
public:
    explicit WlrClipboardSequence(std::shared_ptr<WlrSession> session);
    std::optional<std::uint32_t> current() override;

private:
    std::shared_ptr<WlrSession> m_session;
};

// The primary selection through data control (version 2). Wayland does not
// say which program owns a selection; it counts as the window's when it
// changed while that window was the active one.
class WlrPrimarySelection final : public PrimarySelection {
public:
    explicit WlrPrimarySelection(std::shared_ptr<WlrSession> session);
    bool isHeldBy(KeystrokeTarget::WindowId window) override;
    QString text() override;
    void setText(const QString& text) override;

private:
    std::shared_ptr<WlrSession> m_session;
};
