#pragma once

#include "platform/startup_service.h"

#include <QList>

// Launch at login held in memory. Writes are recorded; with writesFail set a
// write is recorded but changes nothing, as when the system refuses it.
class FakeStartupService final : public StartupService {
public:
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<> setEnabled(bool enabled) override;
    // Counts the calls; with keepCurrentEnables set it switches the entry on,
    // as a repaired entry that reads differently afterwards.
    QCoro::Task<> keepEntryCurrent() override;

    bool supported = true;
    bool enabled = false;
    bool writesFail = false;
    QList<bool> writes;
    int enabledReads = 0;
    bool keepCurrentEnables = false;
    int keepCurrentCalls = 0;
    // enabledReads at the time of the last keepEntryCurrent() call.
    int readsBeforeKeepCurrent = -1;
};
