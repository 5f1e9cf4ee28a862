/*
 * Makes one D-Bus call that gives the portal an application id and sorts the reply into success or
 * a readable failure by the name of the D-Bus error.
 */
#include "platform/portal/portal_host_registration.h"

#include "platform/portal/portal_dbus_names.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

// The arguments are taken by value because the coroutine still needs them after the caller's own
// copies may be gone.
QCoro::Task<Result<std::monostate>> registerPortalHostApp(QDBusConnection bus, QString appId,
                                                          std::chrono::milliseconds timeout) {
    using Outcome = Result<std::monostate>;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kObjectPath),
                                       QString::fromLatin1(portal::kHostRegistryInterface), QStringLiteral("Register"));
    call << appId << QVariantMap();
    // A reply that does not come within the timeout is turned into an error message by QtDBus, so
    // it ends at the last return below.
    const QDBusPendingCall pending = bus.asyncCall(call, int(timeout.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ReplyMessage)
        co_return Outcome::success({});
    // These three names mean that a service answered but does not know the call, unlike the next
    // two, where nobody owns the portal's name.
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        co_return Outcome::success({});
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        co_return Outcome::failure(QStringLiteral("no desktop portal runs on the session bus"));
    co_return Outcome::failure(QStringLiteral("the desktop portal did not take the application id: ") +
                               reply.errorMessage());
}
