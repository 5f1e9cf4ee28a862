/*
 * Asks the service asynchronously and publishes the answer as the notifier's value; a read that
 * resumes after the notifier is gone, or after a newer read has begun, stores nothing.
 */
#include "desktop/accessibility_status_notifier.h"

#include "platform/accessibility_service.h"

#include <QPointer>

AccessibilityStatusNotifier::AccessibilityStatusNotifier(AccessibilityService& service, QObject* parent)
    : StateNotifier(std::nullopt, parent), m_service(service) {
    refresh();
}

void AccessibilityStatusNotifier::refresh() {
    _read();
}

QCoro::Task<> AccessibilityStatusNotifier::_read() {
    QPointer self(this);
    const quint64 generation = ++m_readGeneration;
    const bool trusted = co_await m_service.isTrusted();
    if (!self || generation != m_readGeneration)
        co_return;
    setValue(trusted);
}
