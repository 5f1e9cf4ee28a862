/*
 * Gives a test its own Secret Service by starting a private session bus and a gnome-keyring daemon
 * on it. start() first redirects this process's environment, then starts the bus, publishes its
 * address and launches the daemon, because child processes inherit whatever is set at that moment.
 * It then polls the bus until the service's name has an owner. The environment changes stay in
 * place after destruction; only the processes are stopped.
 */
#include "support/private_secret_service.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Environment every test here runs under: no display (a keyring prompt would
// wait for a user) and no desktop hint that could steer QtKeychain to KWallet.
void isolateSecretServiceEnvironment(const QTemporaryDir& root) {
    const QString home = root.filePath(QStringLiteral("home"));
    const QString runtime = root.filePath(QStringLiteral("run"));
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    QDir().mkpath(runtime);
    // The XDG rules demand that a runtime folder be accessible to its owner alone.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_KEYRING_CONTROL"})
        qunsetenv(name);
}

namespace {

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills only after 5 seconds, so stopping can take up to about 10
    // seconds.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

PrivateSecretService::~PrivateSecretService() {
    // The keyring goes first because it is a client of the bus.
    stop(m_keyring);
    m_bus.stop();
}

QString PrivateSecretService::start(const QTemporaryDir& root) {
    isolateSecretServiceEnvironment(root);
    if (const QString problem = m_bus.start(); !problem.isEmpty())
        return problem;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address());

    m_keyring.start(QStringLiteral("gnome-keyring-daemon"), {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
    // With --unlock the login keyring's password is read from stdin; a new
    // home gets a new keyring, created unlocked.
    m_keyring.write("keyring-test-password");
    // The daemon sees the end of its input only once the channel closes; Qt delays that until the
    // written bytes are out.
    m_keyring.closeWriteChannel();

    // Up to 100 tries with 100 ms between them, so about 10 seconds plus the time of the queries.
    // A daemon that has exited ends the wait early with its error output.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (_secretServiceOnBus())
            return {};
        if (m_keyring.state() == QProcess::NotRunning)
            return QStringLiteral("gnome-keyring-daemon exited: ") +
                   QString::fromLocal8Bit(m_keyring.readAllStandardError());
        // Keeps the event loop running, which QProcess needs to deliver the input and notice an
        // exit.
        QTest::qWait(100);
    }
    return QStringLiteral("the Secret Service did not appear on the bus");
}

bool PrivateSecretService::_secretServiceOnBus() {
    QProcess query;
    // Asks the bus itself whether the name is owned, which does not make the bus launch a service
    // for it.
    query.start(QStringLiteral("dbus-send"),
                {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
    if (!query.waitForFinished(5000))
        return false;
    return query.readAllStandardOutput().contains("boolean true");
}
