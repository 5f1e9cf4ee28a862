#pragma once

#include "core/utils/state_notifier.h"

#include <QCoroTask>
#include <optional>

class StartupService;

// Whether the launch-at-login entry exists.
// None while the first read is under way. The entry is the only store of the
// setting, so the holder always shows what a fresh read of it says, never what
// was merely requested.
class StartupEnabledNotifier final : public StateNotifier<std::optional<bool>> {
    Q_OBJECT
public:
    // Has the service bring the entry up to date (StartupService::keepEntryCurrent)
    // and then starts the first read, at once; the service must outlive the holder.
    explicit StartupEnabledNotifier(StartupService& service, QObject* parent = nullptr);

    // Reads the entry again and stores the answer.
    void refresh();
    // Writes or removes the entry, then reads it again and stores that answer;
    // a write that failed therefore leaves the old state showing. Completes
    // once the new value is stored.
    QCoro::Task<> setEnabled(bool enabled);

private:
    QCoro::Task<> _keepCurrentThenRead();
    QCoro::Task<> _read();

    StartupService& m_service;
    // Raised by every read so that an older read finishing late cannot
    // overwrite the answer of a newer one.
    quint64 m_readGeneration = 0;
};
