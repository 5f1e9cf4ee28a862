#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private D-Bus session bus (a real dbus-daemon) for tests that talk to
// services on the session bus. It leaves the environment alone: tests connect
// to address() themselves, or set DBUS_SESSION_BUS_ADDRESS for what they run.
// Stops the daemon it started, and only that, when it goes.
class PrivateSessionBus {
public:
    // Whether the bus may start the services installed on the machine when a
    // name is asked for (D-Bus activation). A test that stands up a service of
    // its own, or checks what happens without one, must not get the machine's
    // real one instead.
    enum class InstalledServices { activated, notActivated };

    ~PrivateSessionBus();

    // Empty on success, else what went wrong.
    QString start(InstalledServices services = InstalledServices::activated);
    // The bus's address, once started.
    const QByteArray& address() const { return m_address; }
    void stop();

private:
    QTemporaryDir m_configDir;
    QProcess m_daemon;
    QByteArray m_address;
};
