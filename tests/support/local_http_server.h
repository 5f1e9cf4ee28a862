#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One request as the server received it.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as sent, e.g. "/v1/chat?x=1"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // de-chunked when the client sent it chunked

    // First header with this name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The target without its query.
    QByteArray path() const;
};

// What the server does with one request. Every connection is closed after its
// response ("Connection: close"), so each request arrives on a fresh connection.
struct HttpResponse {
    enum class Action {
        reply,             // send the response below
        closeWithoutReply, // close the connection as soon as the request is read
        neverReply,        // keep the connection open and send nothing (for time-outs and cancelling)
    };
    enum class Framing {
        contentLength,  // "Content-Length" of the whole body (unless a header already gives one)
        chunked,        // "Transfer-Encoding: chunked", one chunk per fragment
        closeDelimited, // no length: the body ends when the connection closes
    };
    enum class Ending {
        complete, // finish the body properly, then close
        abort,    // close right after the last fragment (no final chunk; may be short of Content-Length).
                  // Note: QNetworkReply does not reliably report a chunked body cut off this way as
                  // an error, so clients must detect truncation from their own end markers.
        stall,    // after the last fragment keep the connection open and send nothing more
    };

    Action action = Action::reply;
    int status = 200;
    QByteArray reason; // standard phrase when empty
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body, written in these pieces. Pieces are separate socket writes, so
    // with a delay between them a client sees them in separate reads.
    QList<QByteArray> fragments;
    Framing framing = Framing::contentLength;
    Ending ending = Ending::complete;
    std::chrono::milliseconds headDelay{0};     // before the status line
    std::chrono::milliseconds fragmentDelay{0}; // before every fragment
    // When not empty, sent verbatim instead of status line, headers and body (for broken servers).
    QByteArray raw;

    // A complete response with a single-piece body.
    static HttpResponse make(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
    static HttpResponse json(const QByteArray& body, int status = 200);
    // A chunked stream, one chunk per piece, `delay` before each piece.
    static HttpResponse stream(const QList<QByteArray>& pieces, std::chrono::milliseconds delay = {},
                               const QByteArray& contentType = "text/event-stream");
    static HttpResponse closeWithoutReply();
    static HttpResponse neverReply();
    static HttpResponse rawBytes(const QByteArray& bytes);

    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests. Responses are scripted: a
// queue served in order, then a handler, then 404. It runs on the caller's
// event loop, so tests drive it with QCoro::waitFor, QSignalSpy or waitFor*.
class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // baseUrl() + pathAndQuery ("/v1/models?x=1").
    QUrl url(const QString& pathAndQuery) const;

    void enqueue(const HttpResponse& response);
    void setHandler(Handler handler);

    const QList<HttpRequest>& requests() const { return m_requests; }
    // Connections the client closed before the response was finished.
    int clientAborts() const { return m_clientAborts; }

    // Runs the event loop until `count` requests have arrived; false on time-out.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs the event loop until `count` client aborts were seen; false on time-out.
    bool waitForClientAborts(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // A loopback port nothing listens on right now (connections are refused).
    static quint16 unusedPort();

Q_SIGNALS:
    void requestReceived(const HttpRequest& request);
    void clientAborted();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection* connection);
    void respond(Connection* connection, const HttpResponse& response);
    void writeStep(Connection* connection, int index);
    void finish(Connection* connection, bool close);
    HttpResponse nextResponse(const HttpRequest& request);

    QTcpServer* m_server;
    QList<HttpResponse> m_queue;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    int m_clientAborts = 0;
};
