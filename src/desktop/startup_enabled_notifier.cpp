/*
 * Mirrors the launch entry by reading it back after each operation on it. Construction, refresh
 * and changes all end in the same read, the only place that stores a value.
 */
#include "desktop/startup_enabled_notifier.h"

#include "platform/startup_service.h"

#include <QPointer>

StartupEnabledNotifier::StartupEnabledNotifier(StartupService& service, QObject* parent)
    : StateNotifier(std::nullopt, parent), m_service(service) {
    _keepCurrentThenRead();
}

QCoro::Task<> StartupEnabledNotifier::_keepCurrentThenRead() {
    QPointer self(this);
    co_await m_service.keepEntryCurrent();
    if (!self)
        co_return;
    co_await _read();
}

void StartupEnabledNotifier::refresh() {
    _read();
}

QCoro::Task<> StartupEnabledNotifier::setEnabled(bool enabled) {
    QPointer self(this);
    co_await m_service.setEnabled(enabled);
    if (!self)
        co_return;
    co_await _read();
}

QCoro::Task<> StartupEnabledNotifier::_read() {
    QPointer self(this);
    // If read 1 is still waiting when read 2 starts, the counter stands at 2, so read 1 finds a
    // mismatch and drops its answer.
    const quint64 generation = ++m_readGeneration;
    const bool enabled = co_await m_service.isEnabled();
    if (!self || generation != m_readGeneration)
        co_return;
    setValue(enabled);
}
