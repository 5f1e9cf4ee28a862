/*
 * Each simulate call logs its key, then runs its hook if one is set, all without suspending, so
 * both are done when the call returns. A hook therefore already finds its own key at the end of
 * sent().
 */
#include "fake_keystroke_simulator.h"

QCoro::Task<> FakeKeystrokeSimulator::simulateCopy() {
    m_sent.append(QStringLiteral("copy"));
    if (onCopy)
        onCopy();
    co_return;
}

QCoro::Task<> FakeKeystrokeSimulator::simulatePaste() {
    m_sent.append(QStringLiteral("paste"));
    if (onPaste)
        onPaste();
    co_return;
}

QCoro::Task<> FakeKeystrokeSimulator::simulateTerminalShortcut(TerminalShortcut shortcut) {
    m_sent.append(nameOf(shortcut));
    if (onTerminalShortcut)
        onTerminalShortcut(shortcut);
    co_return;
}

QString FakeKeystrokeSimulator::nameOf(TerminalShortcut shortcut) {
    switch (shortcut) {
    case TerminalShortcut::ctrlShiftC:
        return QStringLiteral("ctrl+shift+c");
    case TerminalShortcut::ctrlShiftV:
        return QStringLiteral("ctrl+shift+v");
    // Leaves the switch so that the final return serves this case and every path returns a name.
    case TerminalShortcut::shiftInsert:
        break;
    }
    return QStringLiteral("shift+insert");
}
