#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The XDG desktop portal's GlobalShortcuts and RemoteDesktop interfaces as a
// desktop would offer them, on a connection of its own to a private bus,
// under the portal's bus name and object path. Methods take the portal's
// real signatures (a call with another signature is refused, as the portal
// would) and answer the way the portal does: the reply names a Request object
// at the path made from the caller's name and its handle_token, and the
// outcome follows as that Request's Response signal, sent to the caller.
// Every call is recorded; how the "user" answers is set beforehand.
class FakeDesktopPortal final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // The interface versions on offer; 0 leaves an interface out.
    struct Offer {
        uint globalShortcutsVersion = 1;
        uint remoteDesktopVersion = 2;
        // org.freedesktop.host.portal.Registry (xdg-desktop-portal 1.19 on).
        bool hostRegistry = true;
    };
    struct BoundShortcut {
        QString id;
        QString description;
        QString preferredTrigger;

        bool operator==(const BoundShortcut&) const = default;
    };
    struct KeyEvent {
        int keycode = 0;
        uint state = 0; // 1 pressed, 0 released

        bool operator==(const KeyEvent&) const = default;
    };

    explicit FakeDesktopPortal(Offer offer);
    FakeDesktopPortal() : FakeDesktopPortal(Offer{}) {}
    ~FakeDesktopPortal() override;

    // Connects to the bus at `address` and takes the portal's name. Empty on
    // success, else what went wrong.
    QString start(const QByteArray& address);

    // How the "user" answers (response codes: 0 success, 1 cancelled, 2 other).
    uint bindResponse = 0;
    // Shortcut ids the desktop leaves out of a successful binding.
    QStringList withheldShortcutIds;
    uint startResponse = 0;
    // The device types Start grants (1 keyboard, 2 pointer).
    uint grantedDevices = 1;
    // Sends each Response before the method's reply (the portal may).
    bool respondBeforeReply = false;

    // What was asked.
    QStringList createdSessions;
    QStringList closedSessions;
    QList<QList<BoundShortcut>> bindCalls;
    QList<QVariantMap> selectDevicesOptions;
    int startCalls = 0;
    QStringList issuedRestoreTokens;
    QList<KeyEvent> keys;
    // Calls refused for their signature, as "Member(signature)".
    QStringList refusedCalls;
    // The application id each caller (by unique name) registered.
    QMap<QString, QString> registeredAppIds;

    // The desktop reports a press of `shortcutId` in `session`, with an
    // activation token when one is given.
    void activate(const QString& session, const QString& shortcutId, const QString& activationToken = {});
    // The desktop ends `session` on its own (Session.Closed).
    void closeSessionFromDesktop(const QString& session);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    struct Session {
        QString owner;
        QString kind; // "shortcuts" or "remote"
        bool started = false;
    };

    bool _handlePortalCall(const QDBusMessage& message);
    bool _handleProperties(const QDBusMessage& message);
    bool _handleRegister(const QDBusMessage& message);
    // Replies with the Request path for `handleToken` and sends `code`/`results` as its Response.
    void _answerRequest(const QDBusMessage& message, const QVariantMap& options, uint code, const QVariantMap& results);
    void _refuse(const QDBusMessage& message, const QString& text);
    QString _sessionPath(const QDBusMessage& message, const QVariantMap& options) const;

    Offer m_offer;
    QString m_connectionName;
    QDBusConnection m_bus;
    QMap<QString, Session> m_sessions;
    // Callers that have made a portal method call (registering comes too late then).
    QStringList m_callers;
};
