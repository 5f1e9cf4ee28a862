/*
 * Plays the desktop's side of the portal conversation over D-Bus. start() connects, registers one
 * virtual object for the desktop path and what lies below it, then takes the bus name; from then
 * on Qt hands incoming method calls to handleMessage, which picks a handler by interface.
 * m_sessions links the calls: CreateSession fills it, later calls look sessions up in it, and a
 * close from either side removes the entry. Handlers send their own answers, so true means
 * answered, even with an error, and false leaves the call to Qt.
 */
#include "fake_desktop_portal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMetaType>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kHostRegistry = QStringLiteral("org.freedesktop.host.portal.Registry");

// The portal's entry of a shortcut list, marshalled on its own here (not with
// the program's type), so that the two sides check each other.
struct FakeShortcutEntry {
    QString id;
    QVariantMap properties;
};

// beginStructure and endStructure give each entry the D-Bus type (sa{sv}), so a list of them is
// a(sa{sv}), the type BindShortcuts expects.
QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order the writer above puts them; BindShortcuts uses it to unpack
// the incoming list.
const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// "1_42" for ":1.42", as the portal spells a caller in its object paths.
QString senderPart(const QString& uniqueName) {
    QString part = uniqueName.mid(uniqueName.startsWith(QLatin1Char(':')) ? 1 : 0);
    // Object path elements allow only letters, digits and underscores, so the dot of a unique name
    // has to go.
    part.replace(QLatin1Char('.'), QLatin1Char('_'));
    return part;
}

// A map inside a message arrives still marshalled, as a QDBusArgument; qdbus_cast unpacks it,
// where a plain toMap() would give an empty map.
QVariantMap mapArgument(const QVariant& value) {
    return qdbus_cast<QVariantMap>(value);
}

QString pathArgument(const QVariant& value) {
    return value.value<QDBusObjectPath>().path();
}

// Qt keeps connections by name and returns the existing one for a name it knows, so each fake in
// the process needs a name of its own.
int connectionCounter = 0;

} // namespace

// Specializes a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeShortcutEntry)

FakeDesktopPortal::FakeDesktopPortal(Offer offer)
    : m_offer(offer), m_connectionName(QStringLiteral("fake-desktop-portal-%1").arg(++connectionCounter)),
      m_bus(m_connectionName) {
    // Without both registrations Qt could not marshal the list of entries that a BindShortcuts
    // Response carries in its results.
    qDBusRegisterMetaType<FakeShortcutEntry>();
    qDBusRegisterMetaType<QList<FakeShortcutEntry>>();
}

FakeDesktopPortal::~FakeDesktopPortal() {
    // Giving the name up lets a later fake on the same bus take it, as tests with several portals
    // in turn need. A fake that was not started has nothing to undo here.
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(kDesktopPath, QDBusConnection::UnregisterTree);
        m_bus.unregisterService(kService);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QString FakeDesktopPortal::start(const QByteArray& address) {
    m_bus = QDBusConnection::connectToBus(QString::fromUtf8(address), m_connectionName);
    if (!m_bus.isConnected())
        return QStringLiteral("cannot connect to the private bus: ") + m_bus.lastError().message();
    // SubPath also brings in calls to the session and request paths, which lie below the desktop
    // path; Session.Close is addressed to one of them.
    if (!m_bus.registerVirtualObject(kDesktopPath, this, QDBusConnection::SubPath))
        return QStringLiteral("cannot register the portal object");
    // The name comes last, so a client that sees it on the bus finds the object already in place.
    if (!m_bus.registerService(kService))
        return QStringLiteral("cannot take the portal's name: ") + m_bus.lastError().message();
    return {};
}

void FakeDesktopPortal::activate(const QString& session, const QString& shortcutId, const QString& activationToken) {
    // An unknown session gives a default Session with an empty owner, and the signal then names no
    // recipient. The id is not checked against what was bound, so a test can report presses the
    // client has to ignore.
    QDBusMessage signal = QDBusMessage::createTargetedSignal(m_sessions.value(session).owner, kDesktopPath, kShortcuts,
                                                             QStringLiteral("Activated"));
    QVariantMap options;
    if (!activationToken.isEmpty())
        options.insert(QStringLiteral("activation_token"), activationToken);
    // The C++ types decide the signature: object path, string, 64-bit unsigned and map give
    // (osta{sv}), so the cast on the number matters.
    signal << QVariant::fromValue(QDBusObjectPath(session)) << shortcutId << qulonglong(1234) << options;
    m_bus.send(signal);
}

void FakeDesktopPortal::closeSessionFromDesktop(const QString& session) {
    // Taking the entry out first means later calls on this session fail as unknown. closedSessions
    // stays as it is, since it records only closes asked for by a client.
    const Session closed = m_sessions.take(session);
    QDBusMessage signal = QDBusMessage::createTargetedSignal(closed.owner, session, kSession, QStringLiteral("Closed"));
    signal << QVariantMap();
    m_bus.send(signal);
}

QString FakeDesktopPortal::introspect(const QString&) const {
    return {};
}

bool FakeDesktopPortal::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Property reads do not go through _handlePortalCall, so a caller may read versions and still
    // register its application id afterwards.
    if (message.interface() == kProperties)
        return _handleProperties(message);
    // With the registry left out of the offer, the call falls through to _handlePortalCall, which
    // does not know the interface and returns false, so the caller gets Qt's error.
    if (message.interface() == kHostRegistry && m_offer.hostRegistry)
        return _handleRegister(message);
    if (message.interface() == kSession && message.member() == QLatin1String("Close")) {
        // Only a session that still exists is recorded, so a repeated Close is answered but not
        // listed twice.
        if (m_sessions.remove(message.path()) > 0)
            closedSessions.append(message.path());
        m_bus.send(message.createReply());
        return true;
    }
    // Nothing is left to cancel: _answerRequest sends the Response together with the reply.
    if (message.interface() == kRequest && message.member() == QLatin1String("Close")) {
        m_bus.send(message.createReply());
        return true;
    }
    return _handlePortalCall(message);
}

bool FakeDesktopPortal::_handleProperties(const QDBusMessage& message) {
    if (message.member() != QLatin1String("Get") || message.signature() != QLatin1String("ss")) {
        _refuse(message, QStringLiteral("only Get(ss) is offered"));
        return true;
    }
    const QString interface = message.arguments().at(0).toString();
    const QString property = message.arguments().at(1).toString();
    uint version = 0;
    // Zero stands both for an interface that is unknown here and for one left out of the offer.
    // With Offer{0, 2}, asking for the GlobalShortcuts version therefore gets InvalidArgs, while
    // RemoteDesktop answers 2.
    if (interface == kShortcuts)
        version = m_offer.globalShortcutsVersion;
    else if (interface == kRemoteDesktop)
        version = m_offer.remoteDesktopVersion;
    if (version == 0 || property != QLatin1String("version")) {
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                            QStringLiteral("No such interface or property")));
        return true;
    }
    // Get returns a variant (v), so the number is wrapped in QDBusVariant; unwrapped, the reply
    // would carry a bare u.
    m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(version)))));
    return true;
}

bool FakeDesktopPortal::_handleRegister(const QDBusMessage& message) {
    if (message.member() != QLatin1String("Register") || message.signature() != QLatin1String("sa{sv}")) {
        refusedCalls.append(message.member() + QLatin1Char('(') + message.signature() + QLatin1Char(')'));
        _refuse(message, QStringLiteral("Register takes (sa{sv})"));
        return true;
    }
    const QString caller = message.service();
    // Tested before the m_callers check, so a caller that registered and then used the portal is
    // told it is already associated, not that it came too late.
    if (registeredAppIds.contains(caller)) {
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                            QStringLiteral("Connection already associated with an application ID")));
        return true;
    }
    if (m_callers.contains(caller)) {
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                            QStringLiteral("Register must be called before any other portal call")));
        return true;
    }
    registeredAppIds.insert(caller, message.arguments().at(0).toString());
    m_bus.send(message.createReply());
    return true;
}

bool FakeDesktopPortal::_handlePortalCall(const QDBusMessage& message) {
    const QString member = message.member();
    const QString signature = message.signature();
    const QVariantList args = message.arguments();
    // At most one of the two flags is true. An interface offered at version 0 leaves both false,
    // and the call is returned to Qt unhandled.
    const bool shortcuts = message.interface() == kShortcuts && m_offer.globalShortcutsVersion > 0;
    const bool remote = message.interface() == kRemoteDesktop && m_offer.remoteDesktopVersion > 0;
    if (message.path() != kDesktopPath || (!shortcuts && !remote))
        return false;
    // Noted before the signature is looked at, so even a refused call ends the caller's chance to
    // register.
    if (!m_callers.contains(message.service()))
        m_callers.append(message.service());

    // Sends the refusal itself, so after false the handler only has to return true. A state sent
    // as int, for example, is listed as "NotifyKeyboardKeycode(oa{sv}ii)". A match also guarantees
    // that the args.at() indexes used below exist.
    const auto expect = [&](const char* wanted) {
        if (signature == QLatin1String(wanted))
            return true;
        refusedCalls.append(member + QLatin1Char('(') + signature + QLatin1Char(')'));
        _refuse(message, QStringLiteral("%1 takes (%2)").arg(member, QLatin1String(wanted)));
        return false;
    };

    if (member == QLatin1String("CreateSession")) {
        if (!expect("a{sv}"))
            return true;
        const QVariantMap options = mapArgument(args.at(0));
        const QString session = _sessionPath(message, options);
        // Both interfaces share this branch, and the kind tells their sessions apart. A caller
        // that repeats a session token gets the same path, and its entry is replaced as not
        // started.
        m_sessions.insert(session, Session{message.service(),
                                           shortcuts ? QStringLiteral("shortcuts") : QStringLiteral("remote"), false});
        createdSessions.append(session);
        _answerRequest(message, options, 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }

    if (shortcuts && member == QLatin1String("BindShortcuts")) {
        if (!expect("oa(sa{sv})sa{sv}"))
            return true;
        const QString session = pathArgument(args.at(0));
        QList<BoundShortcut> bound;
        QList<FakeShortcutEntry> answered;
        // Qt leaves an array of structures marshalled. The const matters: it selects the reading
        // overloads of beginArray and endArray.
        const QDBusArgument list = args.at(1).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            FakeShortcutEntry entry;
            list >> entry;
            const QString trigger = entry.properties.value(QStringLiteral("preferred_trigger")).toString();
            // The record keeps the whole request, withheld ids included; only the answer leaves
            // those out, still under a success code.
            bound.append({entry.id, entry.properties.value(QStringLiteral("description")).toString(), trigger});
            if (!withheldShortcutIds.contains(entry.id))
                answered.append(
                    {entry.id,
                     {{QStringLiteral("description"), entry.properties.value(QStringLiteral("description"))},
                      {QStringLiteral("trigger_description"), trigger}}});
        }
        list.endArray();
        bindCalls.append(bound);
        const QVariantMap options = mapArgument(args.at(3));
        // The bind call is already recorded here, so bindCalls also counts attempts on unknown
        // sessions and ones the user turns down.
        if (!m_sessions.contains(session)) {
            _answerRequest(message, options, 2, {});
            return true;
        }
        QVariantMap results;
        if (bindResponse == 0)
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(answered));
        _answerRequest(message, options, bindResponse, results);
        return true;
    }

    if (remote && member == QLatin1String("SelectDevices")) {
        if (!expect("oa{sv}"))
            return true;
        const QVariantMap options = mapArgument(args.at(1));
        selectDevicesOptions.append(options);
        _answerRequest(message, options, m_sessions.contains(pathArgument(args.at(0))) ? 0 : 2, {});
        return true;
    }

    if (remote && member == QLatin1String("Start")) {
        if (!expect("osa{sv}"))
            return true;
        ++startCalls;
        const QString session = pathArgument(args.at(0));
        const QVariantMap options = mapArgument(args.at(2));
        // An unknown session outranks the chosen answer: it gets 2 even when startResponse is 1.
        // startCalls has counted the attempt either way.
        if (!m_sessions.contains(session) || startResponse != 0) {
            _answerRequest(message, options, m_sessions.contains(session) ? startResponse : 2, {});
            return true;
        }
        m_sessions[session].started = true;
        // Numbered by how many were issued: the first successful start gets restore-token-1, the
        // next restore-token-2, so tests can tell old from new.
        const QString token = QStringLiteral("restore-token-%1").arg(issuedRestoreTokens.size() + 1);
        issuedRestoreTokens.append(token);
        _answerRequest(message, options, 0,
                       {{QStringLiteral("devices"), QVariant::fromValue(grantedDevices)},
                        {QStringLiteral("restore_token"), token}});
        return true;
    }

    if (remote && member == QLatin1String("NotifyKeyboardKeycode")) {
        if (!expect("oa{sv}iu"))
            return true;
        const QString session = pathArgument(args.at(0));
        // value() gives a default, unstarted Session for an unknown path, so one test covers both
        // cases. This method has no Request: the caller gets an empty reply or an error.
        if (!m_sessions.value(session).started) {
            _refuse(message, QStringLiteral("Session is not started"));
            return true;
        }
        keys.append(KeyEvent{args.at(2).toInt(), args.at(3).toUInt()});
        m_bus.send(message.createReply());
        return true;
    }
    return false;
}

void FakeDesktopPortal::_answerRequest(const QDBusMessage& message, const QVariantMap& options, uint code,
                                       const QVariantMap& results) {
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    if (token.isEmpty()) {
        _refuse(message, QStringLiteral("no handle_token"));
        return;
    }
    // Caller ":1.42" with token "t1" gets .../request/1_42/t1. The caller can work this out
    // beforehand and subscribe before it makes the call.
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") + senderPart(message.service()) +
                            QLatin1Char('/') + token;
    QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusObjectPath(request)));
    QDBusMessage response =
        QDBusMessage::createTargetedSignal(message.service(), request, kRequest, QStringLiteral("Response"));
    response << code << results;
    // With the Response first, a client that subscribes only after reading the reply misses the
    // outcome.
    if (respondBeforeReply) {
        m_bus.send(response);
        m_bus.send(reply);
    } else {
        m_bus.send(reply);
        m_bus.send(response);
    }
}

void FakeDesktopPortal::_refuse(const QDBusMessage& message, const QString& text) {
    m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.InvalidArgument"), text));
}

QString FakeDesktopPortal::_sessionPath(const QDBusMessage& message, const QVariantMap& options) const {
    return QStringLiteral("/org/freedesktop/portal/desktop/session/") + senderPart(message.service()) +
           QLatin1Char('/') + options.value(QStringLiteral("session_handle_token")).toString();
}
