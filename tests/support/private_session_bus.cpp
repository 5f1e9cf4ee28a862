#include "support/private_session_bus.h"

PrivateSessionBus::~PrivateSessionBus() {
    stop();
}

QString PrivateSessionBus::start() {
    m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!m_daemon.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(5000))
            return QStringLiteral("dbus-daemon printed no address");
    }
    m_address = m_daemon.readLine().trimmed();
    return {};
}

void PrivateSessionBus::stop() {
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}
