#include "platform/portal/portal_serial_gate.h"

#include <QCoroSignal>

QCoro::Task<PortalSerialGate::Turn> PortalSerialGate::enter() {
    QPointer<PortalSerialGate> self(this);
    while (self && self->m_taken)
        co_await qCoro(this, &PortalSerialGate::freed);
    if (!self)
        co_return Turn(nullptr);
    m_taken = true;
    co_return Turn(this);
}

void PortalSerialGate::_leave() {
    m_taken = false;
    // Queued, so the waiter resumes from the event loop and not inside the
    // finishing operation's last steps.
    QMetaObject::invokeMethod(this, &PortalSerialGate::freed, Qt::QueuedConnection);
}
