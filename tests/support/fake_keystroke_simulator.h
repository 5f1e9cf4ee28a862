#pragma once

#include "platform/keystroke_simulator.h"

#include <QStringList>
#include <functional>

// Records the keystrokes a test's code under test sends instead of sending
// them. Each call appends "copy" or "paste" (Ctrl+C, Ctrl+V), or the terminal
// key's name ("ctrl+shift+c", "ctrl+shift+v", "shift+insert"), to sent() and
// then runs the matching hook, which stands for the focused program reacting
// to the key (a test's copy hook typically puts the "selection" on the
// clipboard).
class FakeKeystrokeSimulator final : public KeystrokeSimulator {
public:
    QCoro::Task<> simulateCopy() override;
    QCoro::Task<> simulatePaste() override;
    QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) override;

    bool canSendKeys() const override { return keysAllowed; }

    static QString nameOf(TerminalShortcut shortcut);

    // False plays a desktop where no key can be sent.
    bool keysAllowed = true;

    const QStringList& sent() const { return m_sent; }
    int copies() const { return static_cast<int>(m_sent.count(QStringLiteral("copy"))); }
    int pastes() const { return static_cast<int>(m_sent.count(QStringLiteral("paste"))); }

    std::function<void()> onCopy;
    std::function<void()> onPaste;
    std::function<void(TerminalShortcut)> onTerminalShortcut;

private:
    QStringList m_sent;
};
