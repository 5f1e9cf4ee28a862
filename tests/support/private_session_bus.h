#pragma once

#include <QProcess>
#include <QString>

// A private D-Bus session bus: a dbus-daemon of this test's own, stopped with
// this object (exactly the process it started).
class PrivateSessionBus {
public:
    struct Options {
        // Where a bus of its own writes its configuration; empty for the
        // standard session configuration, which may start services installed
        // on this machine on demand. With a folder the bus starts nothing by
        // itself: a name is owned only while a test owns it.
        QString isolatedConfigFolder;
    };

    ~PrivateSessionBus();

    // Empty on success, else what went wrong.
    QString start(const Options& options);
    QString start() { return start(Options()); }

    // The address clients connect to; empty until started.
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
