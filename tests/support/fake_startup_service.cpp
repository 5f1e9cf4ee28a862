/*
 * Answers from plain fields and records what it is asked; setEnabled() notes the value before it
 * looks at writesFail.
 */
#include "fake_startup_service.h"

QCoro::Task<bool> FakeStartupService::isSupported() {
    co_return supported;
}

QCoro::Task<bool> FakeStartupService::isEnabled() {
    ++enabledReads;
    co_return enabled;
}

QCoro::Task<> FakeStartupService::setEnabled(bool value) {
    writes.append(value);
    if (!writesFail)
        enabled = value;
    co_return;
}

QCoro::Task<> FakeStartupService::keepEntryCurrent() {
    ++keepCurrentCalls;
    // Lets a test check the order: 0 means keepEntryCurrent() ran before any isEnabled() read.
    readsBeforeKeepCurrent = enabledReads;
    if (keepCurrentEnables)
        enabled = true;
    co_return;
}
