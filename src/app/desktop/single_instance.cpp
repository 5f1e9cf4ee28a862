#include "app/desktop/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "tandry.instance")

constexpr QByteArrayView kShowRequest = "show\n";
constexpr QByteArrayView kAcknowledge = "ok\n";
constexpr int kAnswerTimeoutMs = 2000;

QString defaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("tandry-text.sock"));
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::notifyRunningInstance() {
    // Runs before the application's event loop starts: a short blocking
    // exchange with the other process is the whole job here.
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kAnswerTimeoutMs))
        return false;
    socket.write(kShowRequest.data(), kShowRequest.size());
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(kAnswerTimeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerTimeoutMs))
        answer += socket.readAll();
    return answer.startsWith(kAcknowledge.toByteArray());
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (m_server->listen(m_socketPath))
        return true;
    // Nobody answered notifyRunningInstance(), so a socket file still there
    // was left by a process that ended without cleaning up.
    QLocalServer::removeServer(m_socketPath);
    if (m_server->listen(m_socketPath))
        return true;
    qCWarning(lcInstance).noquote() << "cannot listen on" << m_socketPath << ":" << m_server->errorString();
    return false;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->abort(); // not one of ours
                return;
            }
            const QByteArray line = socket->readLine();
            if (line == kShowRequest.toByteArray()) {
                socket->write(kAcknowledge.data(), kAcknowledge.size());
                socket->flush();
                Q_EMIT showRequested();
            }
            socket->disconnectFromServer();
        });
    }
}
