/*
 * Plays an HTTP server on the loopback interface whose answers are scripted by the test. Bytes
 * from a socket gather in its Connection until onReadyRead can parse a full request; that request
 * is recorded and announced, nextResponse picks the answer, respond turns it into a list of timed
 * writes, and writeStep plays them before finish closes the socket. It all runs through signals
 * and timers on the caller's event loop, so nothing moves while a test blocks that loop. The flags
 * requestDone and responseDone decide whether a closing client counts as an abort.
 */
#include "support/local_http_server.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {

// Applies only while the blank line that ends the head is still missing; the size of a body is not
// checked against it.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// A status outside this list still gets a non-empty phrase, so 599 is sent as "HTTP/1.1 599
// Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeaderIn(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Decodes a chunked body at the start of `data`. None while it is incomplete.
// `consumed` receives the number of bytes it occupied.
std::optional<QByteArray> decodeChunked(const QByteArray& data, qsizetype& consumed) {
    // Worked example: in "5\r\nhello\r\n0\r\n\r\n" the first size line ends at 1, so the data
    // starts at 3 and the next size line at 10. Size 0 moves pos to 13, where the empty line is
    // found, and consumed becomes 15.
    QByteArray body;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return std::nullopt;
        QByteArray sizeText = data.mid(pos, lineEnd - pos);
        // A chunk size may be followed by extensions after a semicolon, which are dropped before
        // the hexadecimal number is read.
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        pos = lineEnd + 2;
        if (size == 0) {
            // Optional trailers, then an empty line.
            if (data.mid(pos, 2) == "\r\n") {
                consumed = pos + 2;
                return body;
            }
            const qsizetype end = data.indexOf("\r\n\r\n", pos);
            if (end < 0)
                return std::nullopt;
            consumed = end + 4;
            return body;
        }
        // The two extra bytes are the line break after the chunk's data; without waiting for them
        // the next size line could be searched for too early.
        if (data.size() < pos + size + 2)
            return std::nullopt;
        body += data.mid(pos, size);
        pos += size + 2;
    }
}

} // namespace

// ------------------------------------------------------------------ HttpRequest

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    return hasHeaderIn(headers, name);
}

QByteArray HttpRequest::path() const {
    // "/v1/chat?x=1" has its question mark at index 8, so the first 8 characters, "/v1/chat",
    // remain.
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

// ----------------------------------------------------------------- HttpResponse

HttpResponse HttpResponse::make(int status, const QByteArray& body, const QByteArray& contentType) {
    HttpResponse response;
    response.status = status;
    response.fragments = {body};
    // An empty content type leaves the header out altogether instead of sending it without a
    // value.
    if (!contentType.isEmpty())
        response.headers.append({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::json(const QByteArray& body, int status) {
    return make(status, body, "application/json");
}

HttpResponse HttpResponse::stream(const QList<QByteArray>& pieces, std::chrono::milliseconds delay,
                                  const QByteArray& contentType) {
    HttpResponse response = make(200, QByteArray(), contentType);
    // Replaces the single empty fragment that make() put there; respond() later writes each
    // non-empty piece as its own chunk.
    response.fragments = pieces;
    response.framing = Framing::chunked;
    response.fragmentDelay = delay;
    return response;
}

HttpResponse HttpResponse::closeWithoutReply() {
    HttpResponse response;
    response.action = Action::closeWithoutReply;
    return response;
}

HttpResponse HttpResponse::neverReply() {
    HttpResponse response;
    response.action = Action::neverReply;
    return response;
}

HttpResponse HttpResponse::rawBytes(const QByteArray& bytes) {
    HttpResponse response;
    // respond() looks at raw before anything else in a reply, so status and headers are ignored.
    // With empty bytes it falls back to an ordinary 200 reply of length 0.
    response.raw = bytes;
    return response;
}

HttpResponse& HttpResponse::withHeader(const QByteArray& name, const QByteArray& value) {
    // Appends without replacing, so using a name twice sends it twice. A Content-Length given
    // here, in any letter case, stops respond() from adding the computed one.
    headers.append({name, value});
    return *this;
}

// -------------------------------------------------------------- LocalHttpServer

struct LocalHttpServer::Connection {
    // A guarded pointer: it turns null when the socket is destroyed, which writeStep() and
    // finish() check before writing or closing.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    // Set once head and body are complete; later bytes on the same socket are then ignored.
    bool requestDone = false;
    // Set by finish() or when the client leaves first. It stays false for neverReply and stalled
    // responses, so a client that gives up on those is counted as an abort.
    bool responseDone = false;
    struct Step {
        std::chrono::milliseconds delay;
        QByteArray data;
    };
    QList<Step> steps;
    bool closeAfterSteps = true;
};

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer() {
    // Open sockets are children of the QTcpServer and emit disconnected() while
    // they are destroyed; by then this object is no longer a LocalHttpServer, so
    // cut every socket's connections to us before the members go.
    m_server->close();
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>()) {
        // This also releases the lambdas that share ownership of the Connection. Timers still
        // pending in writeStep() use the socket as their context and go with it.
        socket->disconnect();
        delete socket;
    }
}

bool LocalHttpServer::listen() {
    // Port 0 lets the system choose a free port, so port(), baseUrl() and url() are useful only
    // after this has succeeded.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const {
    return m_server->serverPort();
}

QUrl LocalHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl LocalHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void LocalHttpServer::enqueue(const HttpResponse& response) {
    m_queue.append(response);
}

void LocalHttpServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

HttpResponse LocalHttpServer::nextResponse(const HttpRequest& request) {
    // Queued responses are used up one per request; the handler is asked only when the queue is
    // empty.
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    if (m_handler)
        return m_handler(request);
    return HttpResponse::make(404, "not found", "text/plain");
}

void LocalHttpServer::onNewConnection() {
    // One signal can stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Owned jointly by the two lambdas below, which live as long as the socket's signal
        // connections. The other methods can therefore pass a plain pointer around while the
        // socket exists.
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connect(socket, &QTcpSocket::readyRead, socket, [this, connection] { onReadyRead(connection.get()); });
        connect(socket, &QTcpSocket::disconnected, socket, [this, connection] {
            // A client that leaves before its request was complete is not an abort, nor is the
            // close that finish() starts, because that sets responseDone first.
            if (connection->requestDone && !connection->responseDone) {
                connection->responseDone = true;
                ++m_clientAborts;
                Q_EMIT clientAborted();
            }
            connection->socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(Connection* connection) {
    QTcpSocket* socket = connection->socket;
    connection->buffer += socket->readAll();
    if (connection->requestDone)
        return; // one request per connection

    // A request may arrive in several reads, so parsing starts again from the beginning of the
    // buffer each time, and nothing is recorded until head and body are both complete.
    const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (connection->buffer.size() > kMaxHeadBytes)
            socket->abort();
        return;
    }

    HttpRequest request;
    const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
    // value() yields an empty array for a missing element, so a short request line leaves method
    // or target empty instead of reading out of range.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const QByteArray rest = connection->buffer.mid(headEnd + 4);
    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        qsizetype consumed = 0;
        const auto body = decodeChunked(rest, consumed);
        if (!body)
            return; // wait for more
        request.body = *body;
    } else {
        // Without the header this converts an empty array to 0, so a request such as a plain GET
        // is complete as soon as its head is.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (rest.size() < length)
            return;
        request.body = rest.left(length);
    }

    // The order matters: the flag is set before outside code runs, the request is in requests()
    // when the signal fires, and the response is chosen last, so a slot on requestReceived can
    // still enqueue the answer to this very request.
    connection->requestDone = true;
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    respond(connection, nextResponse(request));
}

void LocalHttpServer::respond(Connection* connection, const HttpResponse& response) {
    if (response.action == HttpResponse::Action::closeWithoutReply) {
        finish(connection, true);
        return;
    }
    // No step is queued and responseDone stays false; the socket stays open until the client or
    // the destructor closes it.
    if (response.action == HttpResponse::Action::neverReply)
        return;

    using Step = Connection::Step;
    // A stream of two pieces with a 50 ms delay becomes four steps: head at once, first piece
    // after 50 ms, second after 100 ms, and the final "0" chunk right behind it.
    connection->steps.clear();
    if (!response.raw.isEmpty()) {
        connection->steps.append(Step{response.headDelay, response.raw});
    } else {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason) + "\r\n";
        for (const auto& header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        // The length is the sum over all fragments, so "ab" and "cde" give 5 even though they are
        // written separately.
        if (response.framing == HttpResponse::Framing::contentLength &&
            !hasHeaderIn(response.headers, "Content-Length")) {
            qsizetype length = 0;
            for (const QByteArray& fragment : response.fragments)
                length += fragment.size();
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        if (response.framing == HttpResponse::Framing::chunked)
            head += "Transfer-Encoding: chunked\r\n";
        head += "Connection: close\r\n\r\n";
        connection->steps.append(Step{response.headDelay, head});

        for (const QByteArray& fragment : response.fragments) {
            if (response.framing == HttpResponse::Framing::chunked) {
                if (fragment.isEmpty())
                    continue; // an empty chunk would end the body
                // The size is written in hexadecimal and covers the fragment alone, so 11 bytes
                // are announced as "b".
                connection->steps.append(
                    Step{response.fragmentDelay, QByteArray::number(fragment.size(), 16) + "\r\n" + fragment + "\r\n"});
            } else {
                connection->steps.append(Step{response.fragmentDelay, fragment});
            }
        }
        if (response.ending == HttpResponse::Ending::complete && response.framing == HttpResponse::Framing::chunked)
            connection->steps.append(Step{std::chrono::milliseconds(0), "0\r\n\r\n"});
    }
    // Both complete and abort close after the last step; they differ only in the final chunk
    // queued above.
    connection->closeAfterSteps = response.ending != HttpResponse::Ending::stall;
    writeStep(connection, 0);
}

void LocalHttpServer::writeStep(Connection* connection, int index) {
    // Ends the chain when the client has gone, whether the step was reached directly or after a
    // delay.
    if (!connection->socket || connection->responseDone)
        return;
    if (index >= connection->steps.size()) {
        if (connection->closeAfterSteps)
            finish(connection, true);
        return;
    }
    const auto& step = connection->steps[index];
    auto write = [this, connection, index] {
        // Checked again because the client may have disconnected while the timer was running.
        if (!connection->socket || connection->responseDone)
            return;
        connection->socket->write(connection->steps[index].data);
        // Hands the bytes to the system now instead of leaving them in Qt's buffer, where the next
        // fragment could join them.
        connection->socket->flush();
        writeStep(connection, index + 1);
    };
    // The socket is the timer's context, so the callback, which holds a plain Connection pointer,
    // cannot run after the socket is destroyed. Steps without a delay are written straight away by
    // recursion.
    if (step.delay.count() > 0)
        QTimer::singleShot(step.delay, connection->socket.data(), write);
    else
        write();
}

void LocalHttpServer::finish(Connection* connection, bool close) {
    // Must come before the close, since disconnected() may be emitted from within it and would
    // otherwise count as a client abort.
    connection->responseDone = true;
    if (close && connection->socket)
        connection->socket->disconnectFromHost();
}

bool LocalHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) {
    // The count covers every request since the server was created, not since this call, so the
    // function returns at once if enough have already arrived.
    QDeadlineTimer deadline(timeout);
    while (m_requests.size() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        // Wakes the loop every 20 ms even when no request comes, so the deadline is checked again.
        QTimer::singleShot(std::chrono::milliseconds(20), &loop, &QEventLoop::quit);
        connect(this, &LocalHttpServer::requestReceived, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_requests.size() >= count;
}

bool LocalHttpServer::waitForClientAborts(int count, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (m_clientAborts < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(20), &loop, &QEventLoop::quit);
        // The local loop is the receiver, so this connection disappears with it at the end of each
        // round.
        connect(this, &LocalHttpServer::clientAborted, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_clientAborts >= count;
}

quint16 LocalHttpServer::unusedPort() {
    QTcpServer probe;
    // Returns 0 when no port could be opened; otherwise the probe is closed before the number is
    // handed out.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
