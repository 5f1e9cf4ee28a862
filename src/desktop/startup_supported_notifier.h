#pragma once

#include "core/utils/state_notifier.h"

#include <QCoroTask>
#include <optional>

class StartupService;

// Whether launch at login is possible here.
// None until the service has answered.
class StartupSupportedNotifier final : public StateNotifier<std::optional<bool>> {
    Q_OBJECT
public:
    // Starts the one read at once; the service must outlive the holder.
    explicit StartupSupportedNotifier(StartupService& service, QObject* parent = nullptr);

private:
    QCoro::Task<> _read();

    StartupService& m_service;
};
