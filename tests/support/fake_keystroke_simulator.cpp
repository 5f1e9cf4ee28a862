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
