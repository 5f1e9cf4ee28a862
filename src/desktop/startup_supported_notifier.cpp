/*
 * Publishes one asynchronous yes-or-no answer as its value; a guard taken before the wait drops
 * the answer if the notifier is gone.
 */
#include "desktop/startup_supported_notifier.h"

#include "platform/startup_service.h"

#include <QPointer>

StartupSupportedNotifier::StartupSupportedNotifier(StartupService& service, QObject* parent)
    : StateNotifier(std::nullopt, parent), m_service(service) {
    _read();
}

QCoro::Task<> StartupSupportedNotifier::_read() {
    QPointer self(this);
    const bool supported = co_await m_service.isSupported();
    if (self)
        setValue(supported);
}
