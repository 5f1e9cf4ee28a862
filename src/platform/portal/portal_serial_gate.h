#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

// Lets one asynchronous operation at a time through: an operation that
// finds the gate taken waits (on the event loop) until it is free again.
// Used where two operations must not interleave their D-Bus calls, such as
// two rebinds of the shortcut set or two key sequences.
class PortalSerialGate final : public QObject {
    Q_OBJECT
public:
    // Held while an operation runs; frees the gate when it goes.
    class Turn {
    public:
        explicit Turn(PortalSerialGate* gate) : m_gate(gate) {}
        Turn(Turn&& other) noexcept : m_gate(other.m_gate) { other.m_gate = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (m_gate)
                m_gate->_leave();
        }

    private:
        QPointer<PortalSerialGate> m_gate;
    };

    using QObject::QObject;

    // Completes once the gate is this caller's. Waiters are let through one
    // at a time, each after the previous turn has ended.
    QCoro::Task<Turn> enter();

    bool isTaken() const { return m_taken; }

Q_SIGNALS:
    void freed();

private:
    void _leave();

    bool m_taken = false;
};
