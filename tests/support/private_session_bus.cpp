#include "support/private_session_bus.h"

#include <QDir>
#include <QFile>

namespace {

// A session bus that listens on a private socket, lets every client own any
// name and talk to any other, and activates no service.
const char kIsolatedConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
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
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QString PrivateSessionBus::start(const Options& options) {
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
    if (options.isolatedConfigFolder.isEmpty()) {
        arguments.prepend(QStringLiteral("--session"));
    } else {
        const QString folder = options.isolatedConfigFolder;
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create ") + folder;
        QFile config(folder + QStringLiteral("/bus.conf"));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write ") + config.fileName();
        config.write(QByteArray(kIsolatedConfig).replace("@FOLDER@", QFile::encodeName(folder)));
        config.close();
        arguments.prepend(QStringLiteral("--config-file=") + config.fileName());
    }
    m_daemon.start(QStringLiteral("dbus-daemon"), arguments);
    if (!m_daemon.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(5000))
            return QStringLiteral("dbus-daemon printed no address: ") +
                   QString::fromLocal8Bit(m_daemon.readAllStandardError());
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    return {};
}
