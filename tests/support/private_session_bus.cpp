/*
 * Runs a dbus-daemon as a child process and learns the bus address from the daemon's own standard
 * output. start() builds the arguments, launches the daemon and blocks until one line has been
 * printed, which becomes the address; stop(), which the destructor also calls, ends the daemon.
 */
#include "support/private_session_bus.h"

#include <QFile>

namespace {

// The session bus's usual configuration without the service folders, so no
// name is ever activated.
constexpr const char* kConfigWithoutActivation = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::~PrivateSessionBus() {
    stop();
}

QString PrivateSessionBus::start(InstalledServices services) {
    // --nofork keeps the daemon a direct child of m_daemon, so that stop() can signal it;
    // --print-address=1 sends the address to descriptor 1, the pipe read below.
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    if (services == InstalledServices::activated) {
        arguments.prepend(QStringLiteral("--session"));
    } else {
        const QString configPath = m_configDir.filePath(QStringLiteral("session.conf"));
        QFile config(configPath);
        if (!m_configDir.isValid() || !config.open(QIODevice::WriteOnly) || config.write(kConfigWithoutActivation) < 0)
            return QStringLiteral("cannot write the bus configuration");
        config.close();
        arguments.prepend(QStringLiteral("--config-file=") + configPath);
    }
    m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
    if (!m_daemon.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
    // canReadLine() asks for a whole line, so an address that arrives in pieces is not cut short;
    // each wait for more data has its own 5 seconds.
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
