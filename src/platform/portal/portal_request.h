#pragma once

#include "core/utils/result.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <chrono>

// What a portal request answered through its Request object's Response
// signal: the response code (0 success, 1 cancelled by the user, 2 ended
// another way) and the results.
struct PortalResponse {
    uint code = 2;
    QVariantMap results;

    bool succeeded() const { return code == 0; }
};

// A fresh token for a handle_token or session_handle_token option: a letter
// followed by letters and digits, unique within this process.
QString newPortalToken();

// The object path of the Request the portal creates for `token` on `bus`:
// /org/freedesktop/portal/desktop/request/SENDER/TOKEN, where SENDER is the
// connection's unique name without the leading ':' and with '.' as '_'.
QString portalRequestPath(const QDBusConnection& bus, const QString& token);

// Calls a portal method that answers through a Request object and completes
// with the Response. `call` must carry handle_token = `token` in its options.
// The Response signal is subscribed to before the call goes out, since the
// portal may send it before its reply arrives. Fails with a readable reason
// when the call fails, when the portal leaves the bus, or when no Response
// comes within `responseTimeout` (the request is closed then).
QCoro::Task<Result<PortalResponse>> callPortalRequest(QDBusConnection bus, QDBusMessage call, QString token,
                                                      std::chrono::milliseconds responseTimeout);

// A readable reason for a response code other than success.
QString portalResponseProblem(uint code);

// An object path a portal handed back in a result, as an object path or as a
// string (the portals' session_handle is a string); empty when it is neither.
QString portalObjectPathResult(const QVariant& value);

// Sends `createSession` (an interface's CreateSession, options still to be
// added) with fresh handle and session tokens and answers the session's
// object path once the portal has made it, or why it did not.
QCoro::Task<Result<QString>> openPortalSession(QDBusConnection bus, QDBusMessage createSession,
                                               std::chrono::milliseconds responseTimeout);

// Asks the portal to close the Session at `sessionPath`, without waiting.
void closePortalSession(QDBusConnection bus, const QString& sessionPath);
