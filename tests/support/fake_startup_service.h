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

    bool supported = true;
    bool enabled = false;
    bool writesFail = false;
    QList<bool> writes;
    int enabledReads = 0;
};
