#pragma once

#include "ai/chat_types.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkReply;

// Turns an HTTP error response into the message the user sees. Vendors put
// their own text in the body; the status comes first ("429 Rate limit reached").
using HttpErrorFormatter = std::function<QString(int status, const QByteArray& body)>;

// One streamed chat reply in flight. It reads the HTTP response as bytes
// arrive, hands them to the vendor's parser and reports text, usage, and
// exactly one of completed() or failed() — unless cancelled, after which it
// reports nothing more.
//
// A reply counts as complete only when the vendor's end marker arrived: a body
// that simply stops (dropped connection, truncated chunked stream) is a
// failure. An HTTP error status, a network error, an idle or connect time-out
// and an error event inside the stream are failures too; text already
// reported stays reported. So is a reply past the size limits below.
// Nothing is retried.
class ChatStream final : public QObject {
    Q_OBJECT
public:
    // Time allowed to establish the connection and send the request.
    static constexpr int kConnectTimeoutMs = 15'000;
    // Time allowed without a single byte from the server once the request is
    // sent (a model may think for a while before its first token).
    static constexpr int kIdleTimeoutMs = 120'000;
    // The longest reply text taken (UTF-16 code units), far beyond what any
    // model writes in one answer; a longer one fails with kReplyTooLargeText.
    static constexpr qsizetype kMaxReplyCharacters = qsizetype(4) << 20;
    // The most bytes of a reply body read, whatever they hold.
    static constexpr qint64 kMaxReplyBytes = qint64(256) << 20;
    static const QString kReplyTooLargeText;

    // Takes ownership of `reply`, which must have just been started.
    ChatStream(QNetworkReply* reply, std::unique_ptr<ChatStreamParser> parser, HttpErrorFormatter formatError,
               QObject* parent = nullptr);
    ~ChatStream() override;

    // Aborts the request at once; no signal follows.
    void cancel();
    bool isRunning() const { return m_running; }

    // Idle/connect limits, shortened by tests.
    void setTimeouts(int connectMs, int idleMs);

Q_SIGNALS:
    void textReceived(const QString& text);
    void usageReceived(const TokenUsage& usage);
    void completed();
    void failed(const QString& message);

private:
    void onReadyRead();
    void onFinished();
    void dispatch(const QList<ChatStreamEvent>& events);
    void fail(const QString& message);
    void stop();

    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<ChatStreamParser> m_parser;
    HttpErrorFormatter m_formatError;
    QTimer m_connectTimer;
    QTimer m_idleTimer;
    QByteArray m_errorBody;
    int m_status = 0;
    qsizetype m_replyCharacters = 0;
    qint64 m_bodyBytes = 0;
    bool m_running = true;
    bool m_sawEnd = false;
    bool m_timedOut = false;
};
