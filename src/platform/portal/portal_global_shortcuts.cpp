/*
 * Binds global hotkeys through the desktop portal, using one session that is opened when a
 * registration finds none. Changes enter through registerHotkey and unregisterHotkey, which take a
 * turn at m_gate and then normally send the whole set of bindings again, not just the difference.
 * Presses come back as Activated signals and are matched to a handler by identifier. When the
 * desktop closes the session, only the handle is dropped; the bindings stay in m_bindings and go
 * out with the next registration.
 */
#include "platform/portal/portal_global_shortcuts.h"

#include "platform/portal/portal_dbus_names.h"
#include "platform/portal/portal_shortcut.h"
#include "platform/portal/portal_shortcut_trigger.h"

#include <QDBusArgument>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcPortalShortcuts, "tandry.portal.shortcuts")

const char* const kActivatedSlot = SLOT(_onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap));
// Connecting and disconnecting must name the same slot string, or the subscription to Closed would
// stay behind.
const char* const kClosedSlot = SLOT(_onSessionClosed(QVariantMap, QDBusMessage));

QDBusMessage portalCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kObjectPath),
        QString::fromLatin1(portal::kGlobalShortcutsInterface), QString::fromLatin1(method));
}

// The ids of the shortcuts a BindShortcuts response lists; none when the
// response does not list them (some desktops answer with no results).
std::optional<QStringList> boundIds(const QVariantMap& results) {
    const auto found = results.constFind(QStringLiteral("shortcuts"));
    if (found == results.constEnd())
        return std::nullopt;
    PortalShortcutList shortcuts;
    // A nested value inside a variant map arrives from the bus still marshalled, so it is decoded
    // here; a value already converted is taken as it is.
    if (found->metaType() == QMetaType::fromType<QDBusArgument>())
        found->value<QDBusArgument>() >> shortcuts;
    else
        shortcuts = found->value<PortalShortcutList>();
    QStringList ids;
    for (const PortalShortcut& shortcut : shortcuts)
        ids.append(shortcut.id);
    return ids;
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, Describe describe,
                                             std::chrono::milliseconds responseTimeout, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_describe(std::move(describe)), m_responseTimeout(responseTimeout) {
    registerPortalShortcutTypes();
    // QtDBus matches the slot's parameters by type name, which finds only
    // types already known to the meta-type system.
    qRegisterMetaType<QDBusObjectPath>();
    if (!m_bus.connect(QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kObjectPath),
                       QString::fromLatin1(portal::kGlobalShortcutsInterface), QStringLiteral("Activated"), this,
                       kActivatedSlot))
        qCWarning(lcPortalShortcuts).noquote() << "Cannot listen for shortcut presses:" << m_bus.lastError().message();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    closePortalSession(m_bus, m_sessionHandle);
}

std::unique_ptr<PortalGlobalShortcuts> PortalGlobalShortcuts::onSessionBus(Describe describe) {
    return std::make_unique<PortalGlobalShortcuts>(QDBusConnection::sessionBus(), std::move(describe));
}

QCoro::Task<Result<std::monostate>> PortalGlobalShortcuts::registerHotkey(HotkeyChord chord, PressHandler onPress) {
    // Made before the first await, because this object may be destroyed while the coroutine is
    // suspended; members may be touched again only after self is checked.
    QPointer<PortalGlobalShortcuts> self(this);
    // The turn lives until the coroutine ends, across each await in _registerNow. That function
    // copies m_bindings, waits for the desktop and writes the copy back, so another change in
    // between would be lost.
    PortalSerialGate::Turn turn = co_await m_gate.enter();
    if (!self)
        co_return Result<std::monostate>::failure(QStringLiteral("the global shortcuts were closed"));
    co_return co_await _registerNow(std::move(chord), std::move(onPress));
}

QCoro::Task<> PortalGlobalShortcuts::unregisterHotkey(HotkeyChord chord) {
    QPointer<PortalGlobalShortcuts> self(this);
    PortalSerialGate::Turn turn = co_await m_gate.enter();
    if (!self)
        co_return;
    co_await _unregisterNow(chord.identifier);
}

QCoro::Task<Result<std::monostate>> PortalGlobalShortcuts::_registerNow(HotkeyChord chord, PressHandler onPress) {
    using Outcome = Result<std::monostate>;
    const Result<QString> trigger = portalShortcutTrigger(chord);
    if (!trigger)
        co_return Outcome::failure(trigger.error());

    QPointer<PortalGlobalShortcuts> self(this);
    const QString identifier = chord.identifier;
    // Whatever happens next, a failed registration holds nothing: the earlier
    // chord of this identifier is no longer ours either.
    m_bindings.remove(identifier);

    const Result<QString> session = co_await _ensureSession();
    if (!self)
        co_return Outcome::failure(QStringLiteral("the global shortcuts were closed"));
    if (!session)
        co_return Outcome::failure(session.error());

    QString description = m_describe ? m_describe(chord) : QString();
    if (description.isEmpty())
        description = chord.displayName();
    // Worked on as a copy so that the new binding enters m_bindings only once the desktop has
    // accepted it. The request carries all bindings: with A held, registering B sends A and B.
    QMap<QString, Binding> wanted = m_bindings;
    wanted.insert(identifier, Binding{trigger.value(), description, std::move(onPress)});

    const Result<PortalResponse> response = co_await _bind(wanted);
    if (!self)
        co_return Outcome::failure(QStringLiteral("the global shortcuts were closed"));
    // Two layers can fail: no usable response came at all, or one came with a code that refuses
    // the request.
    if (!response)
        co_return Outcome::failure(response.error());
    if (!response.value().succeeded())
        co_return Outcome::failure(portalResponseProblem(response.value().code));
    // Success alone is not enough when the response lists ids: a list without this identifier
    // means it was left out. A response with no list is taken as acceptance.
    if (const std::optional<QStringList> ids = boundIds(response.value().results); ids && !ids->contains(identifier))
        co_return Outcome::failure(QStringLiteral("the desktop did not take the shortcut"));

    m_bindings = std::move(wanted);
    co_return Outcome::success({});
}

QCoro::Task<> PortalGlobalShortcuts::_unregisterNow(QString identifier) {
    if (!m_bindings.remove(identifier))
        co_return;
    // With the session gone there is nothing to rebind; the removal from m_bindings is enough to
    // keep the identifier out of the next request.
    if (m_sessionHandle.isEmpty())
        co_return;
    if (m_bindings.isEmpty()) {
        // An empty BindShortcuts is not taken as "release everything" by
        // every desktop; closing the session is.
        closePortalSession(m_bus, m_sessionHandle);
        _forgetSession();
        co_return;
    }
    const Result<PortalResponse> response = co_await _bind(m_bindings);
    if (!response)
        qCWarning(lcPortalShortcuts).noquote() << "Rebinding the remaining shortcuts failed:" << response.error();
    else if (!response.value().succeeded())
        qCWarning(lcPortalShortcuts).noquote()
            << "Rebinding the remaining shortcuts failed:" << portalResponseProblem(response.value().code);
}

QCoro::Task<Result<QString>> PortalGlobalShortcuts::_ensureSession() {
    if (!m_sessionHandle.isEmpty())
        co_return Result<QString>::success(m_sessionHandle);

    QPointer<PortalGlobalShortcuts> self(this);
    QDBusMessage createSession = portalCall("CreateSession");
    const Result<QString> opened = co_await openPortalSession(m_bus, std::move(createSession), m_responseTimeout);
    if (!self)
        co_return Result<QString>::failure(QStringLiteral("the global shortcuts were closed"));
    if (!opened)
        co_return opened;

    m_sessionHandle = opened.value();
    // Closed is emitted on the session's own object path, so this subscription belongs to one
    // session and _forgetSession undoes it.
    if (!m_bus.connect(QString::fromLatin1(portal::kService), m_sessionHandle,
                       QString::fromLatin1(portal::kSessionInterface), QStringLiteral("Closed"), this, kClosedSlot))
        qCWarning(lcPortalShortcuts).noquote()
            << "Cannot listen for the end of the shortcut session:" << m_bus.lastError().message();
    co_return Result<QString>::success(m_sessionHandle);
}

// Takes the map by value, so the coroutine owns it whatever happens to m_bindings during the wait.
QCoro::Task<Result<PortalResponse>> PortalGlobalShortcuts::_bind(QMap<QString, Binding> bindings) {
    PortalShortcutList shortcuts;
    for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it) {
        shortcuts.append(PortalShortcut{
            it.key(),
            {{QStringLiteral("description"), it->description}, {QStringLiteral("preferred_trigger"), it->trigger}}});
    }
    // The portal builds the request's object path from this token, so the call and
    // callPortalRequest must be given the same one.
    const QString token = newPortalToken();
    QDBusMessage call = portalCall("BindShortcuts");
    call << QVariant::fromValue(QDBusObjectPath(m_sessionHandle)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    co_return co_await callPortalRequest(m_bus, call, token, m_responseTimeout);
}

void PortalGlobalShortcuts::_forgetSession() {
    if (m_sessionHandle.isEmpty())
        return;
    // Done before the clear, because the handle is the path to disconnect from.
    m_bus.disconnect(QString::fromLatin1(portal::kService), m_sessionHandle,
                     QString::fromLatin1(portal::kSessionInterface), QStringLiteral("Closed"), this, kClosedSlot);
    m_sessionHandle.clear();
}

void PortalGlobalShortcuts::_onActivated(const QDBusObjectPath& sessionHandle, const QString& shortcutId, qulonglong,
                                         const QVariantMap& options) {
    // Activated comes from the portal's shared object, so the session handle tells whether the
    // press is meant for this object.
    if (m_sessionHandle.isEmpty() || sessionHandle.path() != m_sessionHandle)
        return;
    const auto found = m_bindings.constFind(shortcutId);
    if (found == m_bindings.constEnd() || !found->onPress)
        return;
    // Stored before the handler is scheduled, so it is in place when the handler runs; a press
    // without a token leaves it empty.
    m_lastActivationToken = options.value(QStringLiteral("activation_token")).toString();
    // A copy: the handler may release its own chord.
    PressHandler onPress = found->onPress;
    // Runs from the event loop after signal delivery has returned, and not at all if this object
    // is destroyed first.
    QTimer::singleShot(0, this, [onPress] { onPress(); });
}

void PortalGlobalShortcuts::_onSessionClosed(const QVariantMap&, const QDBusMessage& message) {
    // A late signal for a session already replaced or forgotten must not drop the current one.
    if (message.path() != m_sessionHandle)
        return;
    qCWarning(lcPortalShortcuts) << "The desktop closed the global shortcut session; the shortcuts are bound again "
                                    "at the next registration";
    _forgetSession();
}
