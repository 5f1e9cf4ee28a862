#include "app/desktop/single_instance.h"

#include "app/desktop/single_instance_client.h"
#include "app/desktop/single_instance_protocol.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "tandry.instance")

// A client that connects and says nothing whole for this long is dropped.
constexpr int kRequestTimeoutMs = 5000;

using instance_protocol::Request;
using instance_protocol::Verb;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent) {
    if (!socketPath.isEmpty()) {
        m_socketPath = std::move(socketPath);
        return;
    }
    const instance_access::SocketLocation location =
        instance_access::locateSocket(instance_access::FolderInputs::fromProcess(), instance_access::FolderUse::listen);
    m_socketPath = location.path;
    m_locationError = location.error;
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::notifyRunningInstance() {
    if (m_socketPath.isEmpty())
        return false;
    // Runs before the application's event loop starts: a short blocking
    // exchange with the other process is the whole job here.
    return askRunningInstance(m_socketPath, Request{Verb::show, {}}).outcome == InstanceReply::Outcome::accepted;
}

bool SingleInstance::listen() {
    if (m_socketPath.isEmpty()) {
        qCWarning(lcInstance).noquote() << "no single-instance socket:" << m_locationError;
        return false;
    }
    m_server = new QLocalServer(this);
    // Windows: the pipe's access list. Unix: the socket file's mode, narrowed further below.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    bool listening = m_server->listen(m_socketPath);
    if (!listening) {
        // Nobody answered notifyRunningInstance(), so a socket file still there
        // was left by a process that ended without cleaning up.
        QLocalServer::removeServer(m_socketPath);
        listening = m_server->listen(m_socketPath);
    }
    if (!listening) {
        qCWarning(lcInstance).noquote() << "cannot listen on" << m_socketPath << ":" << m_server->errorString();
        return false;
    }
    if (const std::optional<QString> problem = instance_access::restrictSocketFile(m_server->fullServerName()))
        qCWarning(lcInstance).noquote() << *problem;
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Who is at the other end is settled before a byte is read.
        if (const std::optional<QString> refusal = instance_access::refusePeer(socket->socketDescriptor())) {
            qCWarning(lcInstance).noquote() << "connection dropped:" << *refusal;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    QTimer::singleShot(kRequestTimeoutMs, socket, [socket] {
        qCDebug(lcInstance) << "connection dropped: no request in time";
        socket->abort();
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        readRequest(socket);
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    const QByteArray head = socket->peek(instance_protocol::kMaxRequestBytes);
    const qsizetype end = head.indexOf('\n');
    if (end < 0) {
        if (head.size() < instance_protocol::kMaxRequestBytes)
            return; // the rest of the line is still on its way
        qCWarning(lcInstance) << "request dropped: longer than" << instance_protocol::kMaxRequestBytes << "bytes";
        socket->abort();
        socket->deleteLater();
        return;
    }
    // One request per connection: whatever follows it is never read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const QByteArray line = socket->read(end + 1);
    const auto answer = [socket](const QByteArray& text) {
        socket->write(text);
        socket->flush();
        socket->disconnectFromServer();
    };
    const std::optional<Request> request = instance_protocol::decodeRequest(line);
    if (!request) {
        qCWarning(lcInstance) << "request dropped: not one this program sends";
        answer(instance_protocol::refusedAnswer(QStringLiteral("malformed request")));
        return;
    }
    if (request->verb == Verb::apply && m_transformCheck && !m_transformCheck(request->transformId)) {
        answer(instance_protocol::refusedAnswer(QStringLiteral("Unknown transform: ") + request->transformId));
        return;
    }
    answer(instance_protocol::acceptedAnswer());
    switch (request->verb) {
    case Verb::show:
        Q_EMIT showRequested();
        break;
    case Verb::palette:
        Q_EMIT paletteRequested();
        break;
    case Verb::apply:
        Q_EMIT applyRequested(request->transformId);
        break;
    case Verb::reloadCommands:
        Q_EMIT reloadCommandsRequested();
        break;
    }
}
