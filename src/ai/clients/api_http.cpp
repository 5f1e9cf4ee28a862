/*
 * Builds the URLs and requests the vendor clients send, and turns failed replies into one line of
 * readable text. The clients join an address and dress it with jsonRequest, then either post it
 * themselves or hand it to getJson. getJson waits for the reply and returns parsed JSON or a
 * failure text, taken from the body for an HTTP error status and from the Qt error code for a
 * transport failure. Nothing is kept between calls.
 */
#include "ai/clients/api_http.h"
#include "core/utils/stored_json.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace api_http {

namespace {

constexpr qint64 kMaxJsonBody = 16 * 1024 * 1024;

// A value of another type yields an empty string, since get would throw on it; jsonErrorMessage
// then treats it as blank and tries its next source.
QString text(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return {};
}

} // namespace

QUrl join(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QString tail = path;
    if (!tail.startsWith(QLatin1Char('/')))
        tail.prepend(QLatin1Char('/'));
    const int query = tail.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        url.setQuery(tail.mid(query + 1));
        tail.truncate(query);
    }
    url.setPath(basePath + tail);
    return url;
}

std::optional<QString> usableApiKey(const std::optional<QString>& key) {
    if (!key)
        return std::nullopt;
    // Trimming comes before the character check, so "abc\n" passes as "abc" while "ab\nc" is
    // refused.
    const QString trimmed = key->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    return trimmed;
}

QNetworkRequest jsonRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json, text/event-stream, application/x-ndjson");
    // A redirect therefore arrives as an ordinary reply with a 3xx status, which getJson reports
    // as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

QString transportErrorText(const QNetworkReply& reply) {
    const QString detail = reply.errorString();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused: ") + detail;
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Connection closed by the server before the reply was complete.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Network error: failed host lookup: ") + detail;
    case QNetworkReply::TimeoutError:
    // Qt reports an expired transfer timeout as a cancelled operation, so both codes share this
    // text. An explicit abort() gives the same code.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The connection timed out.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS handshake failed (certificate or secure connection problem): ") + detail;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("Network error: ") + detail;
    default:
        return QStringLiteral("Connection failed: ") + detail;
    }
}

// Sources are tried in order: error as a string or its message, then error's type, then the
// top-level message. For example, {"error":{"message":" ","type":"overloaded"}} gives
// "overloaded".
std::optional<QString> jsonErrorMessage(const QByteArray& body) {
    const auto json = stored_json::parseOrDiscard(body);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    QString message;
    if (const auto error = json.find("error"); error != json.end()) {
        if (error->is_string())
            message = text(*error);
        else if (error->is_object()) {
            if (const auto m = error->find("message"); m != error->end())
                message = text(*m);
            if (message.trimmed().isEmpty())
                if (const auto t = error->find("type"); t != error->end())
                    message = text(*t);
        }
    }
    if (message.trimmed().isEmpty())
        if (const auto m = json.find("message"); m != json.end())
            message = text(*m);
    if (message.trimmed().isEmpty())
        return std::nullopt;
    return message;
}

QString formatHttpError(int status, const QByteArray& body) {
    if (const auto message = jsonErrorMessage(body))
        return QString::number(status) + QLatin1Char(' ') + *message;
    // Only a short look at the body is taken, and markup or multi-line text is passed over. A 502
    // with the body "upstream down\n" gives "502 upstream down", because trimming removes the
    // final line break first.
    const QString plain = QString::fromUtf8(body.left(300)).trimmed();
    if (!plain.isEmpty() && !plain.startsWith(QLatin1Char('<')) && !plain.contains(QLatin1Char('\n')))
        return QString::number(status) + QLatin1Char(' ') + plain;
    return QStringLiteral("%1 HTTP error %1").arg(status);
}

QCoro::Task<Result<nlohmann::ordered_json>> getJson(QNetworkAccessManager& network, QNetworkRequest request,
                                                    HttpErrorFormatter formatError) {
    request.setTransferTimeout(ChatStream::kConnectTimeoutMs * 2);
    QNetworkReply* reply = network.get(request);
    // deleteLater frees the reply from the event loop on each exit path, because the coroutine may
    // resume inside one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxJsonBody) {
            // The mark is set before abort(), which can finish the reply at once, and tells this
            // abort apart from a time-out.
            reply->setProperty("tandryTooLarge", true);
            reply->abort();
        }
    });
    co_await qCoro(reply).waitForFinished();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Must precede the error check, or an oversized body would be reported as a timed-out
    // connection. Exactly 16 MiB still passes.
    if (reply->property("tandryTooLarge").toBool() || reply->bytesAvailable() > kMaxJsonBody)
        co_return Result<nlohmann::ordered_json>::failure(QStringLiteral("The server's reply is too large."));
    const QByteArray body = reply->readAll();
    // Qt also sets an error for 4xx and 5xx replies, so the status is tested first to keep the
    // vendor's message. With no HTTP response the status reads as 0 and falls through to the
    // transport check.
    if (status >= 300) {
        const QString message = formatError ? formatError(status, body) : formatHttpError(status, body);
        co_return Result<nlohmann::ordered_json>::failure(message);
    }
    if (reply->error() != QNetworkReply::NoError) {
        co_return Result<nlohmann::ordered_json>::failure(transportErrorText(*reply));
    }
    auto json = stored_json::parseOrDiscard(body);
    if (json.is_discarded())
        co_return Result<nlohmann::ordered_json>::failure(QStringLiteral("Malformed reply from the server."));
    co_return Result<nlohmann::ordered_json>::success(std::move(json));
}

} // namespace api_http
