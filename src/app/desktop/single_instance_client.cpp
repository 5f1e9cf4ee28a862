/*
 * Carries one request to the running instance and turns every way the exchange can end into an
 * `InstanceReply`. Connecting, writing and each wait for more bytes have `timeoutMs` of their own,
 * so the whole call can take longer than that.
 */
#include "app/desktop/single_instance_client.h"

#include <QLocalSocket>

InstanceReply askRunningInstance(const QString& socketPath, const instance_protocol::Request& request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        const QLocalSocket::LocalSocketError error = socket.error();
        // Only these two errors prove that nobody listens; a timeout may be a busy instance and
        // counts as `noAnswer`.
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            return {InstanceReply::Outcome::notRunning, {}};
        return {InstanceReply::Outcome::noAnswer, socket.errorString()};
    }
    const QByteArray line = instance_protocol::encodeRequest(request);
    socket.write(line);
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(timeoutMs))
        return {InstanceReply::Outcome::noAnswer, socket.errorString()};
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= instance_protocol::kMaxAnswerBytes) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            break;
        // Reads at most one byte past the limit: at 513 bytes the loop ends, and `decodeAnswer`
        // turns so long a line down.
        answer += socket.read(instance_protocol::kMaxAnswerBytes + 1 - answer.size());
    }
    const qsizetype end = answer.indexOf('\n');
    const std::optional<instance_protocol::Answer> decoded =
        end < 0 ? std::nullopt : instance_protocol::decodeAnswer(QByteArrayView(answer).first(end + 1));
    if (!decoded)
        return {InstanceReply::Outcome::noAnswer, QStringLiteral("no answer")};
    if (!decoded->accepted)
        return {InstanceReply::Outcome::refused, decoded->reason};
    return {InstanceReply::Outcome::accepted, {}};
}
