#pragma once

#include "support/private_session_bus.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Environment a Secret Service test runs under: a fresh HOME, runtime and
// data folders inside `root`, no display (a keyring prompt would wait for a
// user) and no desktop hint that could steer QtKeychain to KWallet.
void isolateSecretServiceEnvironment(const QTemporaryDir& root);

// A private D-Bus session bus with gnome-keyring's Secret Service on it, for
// tests that need a real credential store. It sets DBUS_SESSION_BUS_ADDRESS
// for this process (child processes inherit it) and stops exactly the two
// processes it started.
class PrivateSecretService {
public:
    ~PrivateSecretService();

    // Empty on success, else what went wrong.
    QString start(const QTemporaryDir& root);

private:
    static bool _secretServiceOnBus();

    // Declared first, so it goes last.
    PrivateSessionBus m_bus;
    QProcess m_keyring;
};
