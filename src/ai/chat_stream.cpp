/*
 * Drives one HTTP reply through a vendor parser and turns the outcome into signals. Bytes flow
 * from onReadyRead() through the parser to dispatch(), which emits text and usage; onFinished()
 * decides between success and failure once the transfer ends. Two timers guard the connect and
 * idle phases. Every ending passes through stop(), which clears m_running, and the handlers test
 * that flag again after any step that may have ended the stream.
 */
#include "ai/chat_stream.h"

#include "ai/clients/api_http.h"

#include <QLoggingCategory>
#include <QNetworkReply>

namespace {

Q_LOGGING_CATEGORY(lcChat, "tandry.ai.chat")

// An error page is read only so far: enough for any vendor's message.
constexpr qsizetype kMaxErrorBody = 64 * 1024;

} // namespace

const QString ChatStream::kReplyTooLargeText =
    QStringLiteral("The reply is too large and was stopped (the limit is 4 Mi characters of text).");

ChatStream::ChatStream(QNetworkReply* reply, std::unique_ptr<ChatStreamParser> parser, HttpErrorFormatter formatError,
                       QObject* parent)
    : QObject(parent), m_reply(reply), m_parser(std::move(parser)), m_formatError(std::move(formatError)) {
    Q_ASSERT(reply);
    // An empty std::function would throw when onFinished() calls it, so the shared formatter
    // stands in.
    if (!m_formatError)
        m_formatError = api_http::formatHttpError;
    reply->setParent(this);

    m_connectTimer.setSingleShot(true);
    m_idleTimer.setSingleShot(true);
    // The flag must be set before abort(), which can run onFinished() before it returns.
    auto timeOut = [this] {
        m_timedOut = true;
        if (m_reply)
            m_reply->abort(); // finished() follows and reports the time-out
    };
    connect(&m_connectTimer, &QTimer::timeout, this, timeOut);
    connect(&m_idleTimer, &QTimer::timeout, this, timeOut);
    m_connectTimer.start(kConnectTimeoutMs);
    // Only the interval is set here; the idle clock starts once the request is sent or headers
    // arrive.
    m_idleTimer.setInterval(kIdleTimeoutMs);

    connect(reply, &QNetworkReply::requestSent, this, [this] {
        m_connectTimer.stop();
        m_idleTimer.start();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_connectTimer.stop();
        m_idleTimer.start();
    });
    connect(reply, &QNetworkReply::readyRead, this, &ChatStream::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &ChatStream::onFinished);
}

ChatStream::~ChatStream() {
    if (m_running)
        cancel();
}

// A running timer is restarted with its new limit, so time already waited is forgotten. The
// connect limit has no effect once that phase is over.
void ChatStream::setTimeouts(int connectMs, int idleMs) {
    if (m_connectTimer.isActive())
        m_connectTimer.start(connectMs);
    m_idleTimer.setInterval(idleMs);
    if (m_idleTimer.isActive())
        m_idleTimer.start();
}

void ChatStream::cancel() {
    if (!m_running)
        return;
    stop();
}

// The order matters: abort() emits finished(), so the flag, the pointer and the connections are
// cleared first to keep onFinished() from running again. deleteLater() is needed because this may
// be called from inside one of the reply's own signals.
void ChatStream::stop() {
    m_running = false;
    m_connectTimer.stop();
    m_idleTimer.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
}

void ChatStream::onReadyRead() {
    if (!m_running || !m_reply)
        return;
    m_idleTimer.start();
    // Zero means the status is not known yet; a missing attribute also converts to 0.
    if (m_status == 0)
        m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = m_reply->readAll();
    // With 60 KiB already held, a 10 KiB piece adds only its first 4 KiB.
    if (m_status >= 300) {
        // An error page: keep its start for the message, read the rest away.
        if (m_errorBody.size() < kMaxErrorBody)
            m_errorBody.append(bytes.left(kMaxErrorBody - m_errorBody.size()));
        return;
    }
    if (m_sawEnd)
        return; // whatever follows the end marker is not part of the reply
    // Raw bytes are counted as well as text, because framing and ignored events would never reach
    // the character limit in dispatch().
    m_bodyBytes += bytes.size();
    if (m_bodyBytes > kMaxReplyBytes) {
        fail(kReplyTooLargeText);
        return;
    }
    dispatch(m_parser->feed(bytes));
}

void ChatStream::dispatch(const QList<ChatStreamEvent>& events) {
    for (const ChatStreamEvent& event : events) {
        // Checked for each event, since a slot connected to the previous signal may have cancelled
        // the stream. Events after the end marker in the same batch are dropped.
        if (!m_running || m_sawEnd)
            return;
        switch (event.kind) {
        case ChatStreamEvent::Kind::text:
            // Counted before emitting, so the piece that crosses the limit is not reported. A
            // total of exactly 4,194,304 still passes.
            m_replyCharacters += event.text.size();
            if (m_replyCharacters > kMaxReplyCharacters) {
                fail(kReplyTooLargeText);
                return;
            }
            Q_EMIT textReceived(event.text);
            break;
        case ChatStreamEvent::Kind::usage:
            Q_EMIT usageReceived(event.usage);
            break;
        case ChatStreamEvent::Kind::end:
            // Only noted here; completed() waits until onFinished() sees the transfer end.
            m_sawEnd = true;
            break;
        case ChatStreamEvent::Kind::error:
            fail(event.text.trimmed().isEmpty() ? QStringLiteral("The server reported an error.") : event.text);
            return;
        }
    }
}

void ChatStream::onFinished() {
    if (!m_running || !m_reply)
        return;
    // Bytes may still be buffered when finished() arrives without a last readyRead.
    if (m_reply->bytesAvailable() > 0)
        onReadyRead();
    // The buffered bytes may have caused a failure, or a slot may have cancelled.
    if (!m_running || !m_reply)
        return;
    QNetworkReply& reply = *m_reply;
    if (m_status == 0)
        m_status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // Tested first because Qt also sets a network error for HTTP error statuses, and the server's
    // own message says more.
    if (m_status >= 300) {
        fail(m_formatError(m_status, m_errorBody));
        return;
    }
    // Comes before the network error, which after our abort() would only say that the operation
    // was cancelled.
    if (m_timedOut) {
        fail(QStringLiteral("The connection timed out waiting for the server."));
        return;
    }
    const QNetworkReply::NetworkError error = reply.error();
    // Once the end marker has been seen, a transport error no longer matters and the reply counts
    // as complete.
    if (!m_sawEnd) {
        // A transport error explains the cut best; otherwise let the parser
        // finish what was pending (a last line without its newline).
        if (error == QNetworkReply::NoError)
            dispatch(m_parser->finish());
        if (!m_running)
            return;
        if (!m_sawEnd) {
            fail(error != QNetworkReply::NoError ? api_http::transportErrorText(reply)
                                                 : QStringLiteral("Connection closed before the reply was complete."));
            return;
        }
    }
    stop();
    Q_EMIT completed();
}

void ChatStream::fail(const QString& message) {
    if (!m_running)
        return;
    qCDebug(lcChat).noquote() << "chat request failed:" << message.left(200);
    // Stopping before the signal means slots find isRunning() false, and a second fail() does
    // nothing.
    stop();
    Q_EMIT failed(message);
}
