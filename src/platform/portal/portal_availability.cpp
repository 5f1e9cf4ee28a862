/*
 * Finds out which portal interfaces exist by reading the version property of each over D-Bus.
 * probePortals sends both questions, awaits both replies and lets versionFrom reduce every kind of
 * failure to version 0.
 */
#include "platform/portal/portal_availability.h"

#include "platform/portal/portal_dbus_names.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPortalProbe, "tandry.portal.probe")

QDBusPendingCall askVersion(QDBusConnection& bus, const char* interface, std::chrono::milliseconds timeout) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kObjectPath),
                                       QString::fromLatin1(portal::kPropertiesInterface), QStringLiteral("Get"));
    get << QString::fromLatin1(interface) << QStringLiteral("version");
    return bus.asyncCall(get, int(timeout.count()));
}

uint versionFrom(const QDBusMessage& reply, const char* interface) {
    // An expired timeout also arrives here, as an error message rather than a reply.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCDebug(lcPortalProbe).noquote() << interface << "is not offered:" << reply.errorName() << reply.errorMessage();
        return 0;
    }
    const QVariant value = reply.arguments().value(0);
    // Properties.Get wraps its result in a variant, which QtDBus delivers as QDBusVariant; the
    // number is inside it.
    const QVariant version =
        value.metaType() == QMetaType::fromType<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    bool ok = false;
    const uint number = version.toUInt(&ok);
    return ok ? number : 0;
}

} // namespace

QCoro::Task<PortalAvailability> probePortals(QDBusConnection bus, std::chrono::milliseconds timeout) {
    PortalAvailability availability;
    if (!bus.isConnected())
        co_return availability;
    // Both calls are under way before the first await, so their timeouts run side by side: with 5
    // seconds each, two silent interfaces cost about 5 seconds, not 10.
    const QDBusPendingCall shortcuts = askVersion(bus, portal::kGlobalShortcutsInterface, timeout);
    const QDBusPendingCall remoteDesktop = askVersion(bus, portal::kRemoteDesktopInterface, timeout);
    const QDBusMessage shortcutsReply = co_await shortcuts;
    const QDBusMessage remoteDesktopReply = co_await remoteDesktop;
    availability.globalShortcutsVersion = versionFrom(shortcutsReply, portal::kGlobalShortcutsInterface);
    availability.remoteDesktopVersion = versionFrom(remoteDesktopReply, portal::kRemoteDesktopInterface);
    co_return availability;
}
