/*
 * Turns the portal's two-part exchange, a method reply and a later Response signal, into one
 * result that can be awaited. callPortalRequest() listens on a path computed from the connection's
 * bus name and a token before it sends the call, so that a quick answer is not missed. Whoever
 * builds the call must put that same token into its handle_token option. openPortalSession() uses
 * this to obtain a session handle, which closePortalSession() later ends.
 */
#include "platform/portal/portal_request.h"

#include "platform/portal/portal_dbus_names.h"

#include <QAtomicInteger>
#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QRandomGenerator>
#include <memory>
#include <optional>

namespace {

// Receives the Response of one request, or the news that the portal left the
// bus, and says so through settled().
class ResponseCatcher final : public QObject {
    Q_OBJECT
public:
    // At most one of response and problem gets set, and whichever comes first stays.
    std::optional<PortalResponse> response;
    QString problem;

    bool isSettled() const { return response.has_value() || !problem.isEmpty(); }

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap& results) {
        // A later Response or the portal's exit changes nothing, so settled() is emitted at most
        // once. The outcome is stored before the signal, because the coroutine waiting on it reads
        // the fields.
        if (isSettled())
            return;
        response = PortalResponse{code, results};
        Q_EMIT settled();
    }
    void onPortalGone() {
        if (isSettled())
            return;
        problem = QStringLiteral("the desktop portal left the session bus");
        Q_EMIT settled();
    }

Q_SIGNALS:
    void settled();
};

const char* const kResponseSlot = SLOT(onResponse(uint, QVariantMap));

bool subscribe(QDBusConnection& bus, const QString& path, ResponseCatcher* catcher) {
    return bus.connect(QString::fromLatin1(portal::kService), path, QString::fromLatin1(portal::kRequestInterface),
                       QStringLiteral("Response"), catcher, kResponseSlot);
}

// The arguments must match those of subscribe(), or QtDBus finds no connection to remove.
void unsubscribe(QDBusConnection& bus, const QString& path, ResponseCatcher* catcher) {
    bus.disconnect(QString::fromLatin1(portal::kService), path, QString::fromLatin1(portal::kRequestInterface),
                   QStringLiteral("Response"), catcher, kResponseSlot);
}

// Sends without waiting for a reply. It is used when the wait for a response ran out, to tell the
// portal that nobody listens any more.
void closeRequest(QDBusConnection& bus, const QString& path) {
    QDBusMessage close =
        QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), path,
                                       QString::fromLatin1(portal::kRequestInterface), QStringLiteral("Close"));
    bus.send(close);
}

// Why a call to the portal itself failed, in words.
QString callProblem(const QDBusMessage& call, const QDBusMessage& reply) {
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return QStringLiteral("no desktop portal runs on the session bus");
    if (error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return QStringLiteral("the desktop portal does not offer ") + call.interface();
    return QStringLiteral("the desktop portal refused ") + call.member() + QStringLiteral(": ") + reply.errorMessage();
}

} // namespace

// The counter keeps tokens of one process apart, and the random part makes them hard to predict.
// The first call with the random number 0xab3 gives "tandry1xab3". Letters and digits alone are
// used, as the token becomes part of an object path.
QString newPortalToken() {
    static QAtomicInteger<quint32> counter;
    return QStringLiteral("tandry%1x%2")
        .arg(counter.fetchAndAddRelaxed(1) + 1)
        .arg(QRandomGenerator::global()->generate() & 0xffffff, 0, 16);
}

// The bus name ":1.42" and the token "tandry1xab3" give the prefix followed by "1_42/tandry1xab3".
// Colons and dots are not allowed in an object path.
QString portalRequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QString::fromLatin1(portal::kRequestPathPrefix) + sender + QLatin1Char('/') + token;
}

QCoro::Task<Result<PortalResponse>> callPortalRequest(QDBusConnection bus, QDBusMessage call, QString token,
                                                      std::chrono::milliseconds responseTimeout) {
    auto catcher = std::make_unique<ResponseCatcher>();
    // QtDBus matches the slot's parameters by type name.
    qRegisterMetaType<QVariantMap>();
    QString requestPath = portalRequestPath(bus, token);
    if (!subscribe(bus, requestPath, catcher.get()))
        co_return Result<PortalResponse>::failure(QStringLiteral("cannot listen for the desktop portal's answer: ") +
                                                  bus.lastError().message());
    // Without the watcher, a portal that exits after taking the call would leave the coroutine
    // waiting for the full timeout.
    QDBusServiceWatcher watcher(QString::fromLatin1(portal::kService), bus,
                                QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, catcher.get(),
                     &ResponseCatcher::onPortalGone);

    // The limit applies to this reply and then afresh to the Response below, so the whole exchange
    // can take longer than responseTimeout.
    const QDBusPendingCall pending = bus.asyncCall(call, int(responseTimeout.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        unsubscribe(bus, requestPath, catcher.get());
        co_return Result<PortalResponse>::failure(callProblem(call, reply));
    }
    // Portals before version 0.9 chose the path themselves; follow the one
    // they name.
    const QString answeredPath = portalObjectPathResult(reply.arguments().value(0));
    // The Response may already have come while the reply was awaited. Then there is nothing left
    // to listen for on the other path.
    if (!answeredPath.isEmpty() && answeredPath != requestPath && !catcher->isSettled()) {
        unsubscribe(bus, requestPath, catcher.get());
        requestPath = answeredPath;
        subscribe(bus, requestPath, catcher.get());
    }
    // Waiting for a settled() that was already emitted would last until the timeout, so the stored
    // outcome is checked first.
    if (!catcher->isSettled()) {
        ResponseCatcher* waitingOn = catcher.get();
        const auto settled = co_await qCoro(waitingOn, &ResponseCatcher::settled, responseTimeout);
        // An empty result means the wait timed out. The second test still accepts an outcome that
        // was stored by then.
        if (!settled.has_value() && !catcher->isSettled()) {
            unsubscribe(bus, requestPath, catcher.get());
            closeRequest(bus, requestPath);
            co_return Result<PortalResponse>::failure(QStringLiteral("the desktop portal did not answer ") +
                                                      call.member());
        }
    }
    unsubscribe(bus, requestPath, catcher.get());
    // Settled without a response means that the portal left the bus, and problem holds the text
    // for it.
    if (!catcher->response)
        co_return Result<PortalResponse>::failure(catcher->problem);
    co_return Result<PortalResponse>::success(*catcher->response);
}

// Meant for responses that did not succeed; a code of 0 would also get the refusal text.
QString portalResponseProblem(uint code) {
    if (code == 1)
        return QStringLiteral("the request was cancelled at the desktop's prompt");
    return QStringLiteral("the desktop refused the request");
}

// Accepts a path sent as an object path or as a plain string. Other types, and the invalid
// QVariant of a missing entry, give an empty string, which the callers take as no path.
QString portalObjectPathResult(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    return {};
}

QCoro::Task<Result<QString>> openPortalSession(QDBusConnection bus, QDBusMessage createSession,
                                               std::chrono::milliseconds responseTimeout) {
    const QString token = newPortalToken();
    // The two tokens name different objects: the first the request, whose path is listened on, the
    // second the session. The map is appended to the message, so the caller must not have added
    // the options already.
    createSession << QVariantMap{{QStringLiteral("handle_token"), token},
                                 {QStringLiteral("session_handle_token"), newPortalToken()}};
    const Result<PortalResponse> response = co_await callPortalRequest(bus, createSession, token, responseTimeout);
    if (!response)
        co_return Result<QString>::failure(response.error());
    if (!response.value().succeeded())
        co_return Result<QString>::failure(portalResponseProblem(response.value().code));
    const QString handle = portalObjectPathResult(response.value().results.value(QStringLiteral("session_handle")));
    if (handle.isEmpty())
        co_return Result<QString>::failure(QStringLiteral("the desktop portal opened no session"));
    co_return Result<QString>::success(handle);
}

void closePortalSession(QDBusConnection bus, const QString& sessionPath) {
    // Callers may pass the handle unchecked, as an empty one means there is no session to close.
    if (sessionPath.isEmpty() || !bus.isConnected())
        return;
    QDBusMessage close =
        QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), sessionPath,
                                       QString::fromLatin1(portal::kSessionInterface), QStringLiteral("Close"));
    bus.send(close);
}

#include "portal_request.moc"
