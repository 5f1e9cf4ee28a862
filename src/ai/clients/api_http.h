#pragma once

#include "core/utils/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

#include "ai/chat_stream.h"

class QNetworkAccessManager;
class QNetworkReply;

// HTTP plumbing shared by the vendor clients.
namespace api_http {

// `base` with `path` appended ("https://h/v1" + "/models" → "https://h/v1/models"),
// keeping the base's own path and never doubling the slash.
QUrl join(const QUrl& base, const QString& path);

// The key as it may go into an HTTP header: surrounding blanks (a pasted key)
// are dropped, and a key with a line break or another control character is
// never used, since it could smuggle extra headers into the request. None for
// no key, a blank key and such a key.
std::optional<QString> usableApiKey(const std::optional<QString>& key);

// A request for a vendor API: JSON content type, no redirects followed (a key
// must never travel to another host), never served from a cache.
QNetworkRequest jsonRequest(const QUrl& url);

// "Connection refused", "The connection timed out" …: the text of a transport
// failure, worded so that its kind (connection, certificate, time-out) shows.
QString transportErrorText(const QNetworkReply& reply);

// `error.message` of a JSON error body ({"error":{"message":…}}, {"error":"…"},
// {"message":…}); none when the body holds none.
std::optional<QString> jsonErrorMessage(const QByteArray& body);

// "<status> <message>" with the vendor's message from the body, else
// "<status> <reason phrase>" — the default HttpErrorFormatter.
QString formatHttpError(int status, const QByteArray& body);

// GETs `request` and parses the body as JSON. HTTP errors are formatted with
// `formatError`; bodies over 16 MiB and unparsable bodies fail.
QCoro::Task<Result<nlohmann::ordered_json>> getJson(QNetworkAccessManager& network, QNetworkRequest request,
                                                    HttpErrorFormatter formatError = formatHttpError);

} // namespace api_http
