#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A private D-Bus session bus (a real dbus-daemon) for tests that talk to
// services on the session bus. It leaves the environment alone: tests connect
// to address() themselves, or set DBUS_SESSION_BUS_ADDRESS for what they run.
// Stops the daemon it started, and only that, when it goes.
class PrivateSessionBus {
public:
    ~PrivateSessionBus();

    // Empty on success, else what went wrong.
    QString start();
    // The bus's address, once started.
    const QByteArray& address() const { return m_address; }
    void stop();

private:
    QProcess m_daemon;
    QByteArray m_address;
};
