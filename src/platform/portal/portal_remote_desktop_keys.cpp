/*
 * Keeps one portal session with a keyboard and sends key chords through it. start() and the
 * simulate calls take turns at m_gate, so a session start and a chord, or two chords, do not mix.
 * The state then decides: idle starts a session first, ready sends, and failed sends nothing until
 * start() runs again. A Closed signal or a failed key call puts the state back to idle. The object
 * may be destroyed while a coroutine is suspended, so the coroutines hold a QPointer to it and
 * check that before they touch members again.
 */
#include "platform/portal/portal_remote_desktop_keys.h"

#include "platform/portal/portal_dbus_names.h"
#include "platform/portal/portal_request.h"

#include <QCoroDBusPendingCall>
#include <QCoroTimer>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QLoggingCategory>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcPortalKeys, "tandry.portal.keys")

// Linux input event codes (linux/input-event-codes.h).
constexpr int kKeyLeftCtrl = 29;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyRightShift = 54;
constexpr int kKeyLeftAlt = 56;
constexpr int kKeyRightCtrl = 97;
constexpr int kKeyRightAlt = 100;
constexpr int kKeyLeftMeta = 125;
constexpr int kKeyRightMeta = 126;
constexpr int kKeyC = 46;
constexpr int kKeyV = 47;
constexpr int kKeyInsert = 110;

// Every modifier key a hotkey can hold down.
constexpr int kModifierKeys[] = {kKeyLeftCtrl, kKeyRightCtrl, kKeyLeftShift, kKeyRightShift,
                                 kKeyLeftAlt,  kKeyRightAlt,  kKeyLeftMeta,  kKeyRightMeta};

// RemoteDesktop device types and persist modes.
constexpr uint kDeviceKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;

// Limit for the reply to one key call. It is separate from m_responseTimeout, which has to leave
// the user time for a prompt.
constexpr int kKeyCallTimeoutMs = 5000;

QDBusMessage portalCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(portal::kService), QString::fromLatin1(portal::kObjectPath),
        QString::fromLatin1(portal::kRemoteDesktopInterface), QString::fromLatin1(method));
}

// Connecting and disconnecting must name the same slot, so both use this constant. The
// QDBusMessage parameter gives the slot the path the signal came from.
const char* const kClosedSlot = SLOT(_onSessionClosed(QVariantMap, QDBusMessage));

} // namespace

PortalRemoteDesktopKeys::PortalRemoteDesktopKeys(QDBusConnection bus, PortalRestoreTokenStore tokens,
                                                 std::chrono::milliseconds releaseSettleTime,
                                                 std::chrono::milliseconds responseTimeout, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_tokens(std::move(tokens)), m_releaseSettleTime(releaseSettleTime),
      m_responseTimeout(responseTimeout) {}

// Does not wait for the portal: closePortalSession() just sends the message, and does nothing when
// the handle is empty.
PortalRemoteDesktopKeys::~PortalRemoteDesktopKeys() {
    closePortalSession(m_bus, m_sessionHandle);
}

std::unique_ptr<PortalRemoteDesktopKeys> PortalRemoteDesktopKeys::onSessionBus(PortalRestoreTokenStore tokens) {
    return std::make_unique<PortalRemoteDesktopKeys>(QDBusConnection::sessionBus(), std::move(tokens));
}

QCoro::Task<bool> PortalRemoteDesktopKeys::start() {
    QPointer<PortalRemoteDesktopKeys> self(this);
    // Callers queue here. A second start() that waited behind a successful one finds the state
    // ready and returns true without opening another session.
    PortalSerialGate::Turn turn = co_await m_gate.enter();
    if (!self)
        co_return false;
    if (m_state == State::ready)
        co_return true;
    co_return co_await _startNow();
}

QCoro::Task<> PortalRemoteDesktopKeys::simulateCopy() {
    return _sendChord({kKeyLeftCtrl}, kKeyC);
}

QCoro::Task<> PortalRemoteDesktopKeys::simulatePaste() {
    return _sendChord({kKeyLeftCtrl}, kKeyV);
}

// The default case and shiftInsert share the return after the switch, so a value outside the enum
// would also send Shift+Insert.
QCoro::Task<> PortalRemoteDesktopKeys::simulateTerminalShortcut(TerminalShortcut shortcut) {
    switch (shortcut) {
    case TerminalShortcut::ctrlShiftC:
        return _sendChord({kKeyLeftCtrl, kKeyLeftShift}, kKeyC);
    case TerminalShortcut::ctrlShiftV:
        return _sendChord({kKeyLeftCtrl, kKeyLeftShift}, kKeyV);
    case TerminalShortcut::shiftInsert:
        break;
    }
    return _sendChord({kKeyLeftShift}, kKeyInsert);
}

// The chord is taken by value since the callers' lists are gone once this coroutine is suspended.
// The turn is held until the end, so the releases, the pause and the chord stay together.
QCoro::Task<> PortalRemoteDesktopKeys::_sendChord(QList<int> modifiers, int key) {
    QPointer<PortalRemoteDesktopKeys> self(this);
    PortalSerialGate::Turn turn = co_await m_gate.enter();
    if (!self)
        co_return;
    // Failed is left out on purpose of this branch: starting from it would bring up the desktop's
    // prompt again at each shortcut after the user declined. If _startNow() fails here, the check
    // below ends the chord.
    if (m_state == State::idle) {
        co_await _startNow();
        if (!self)
            co_return;
    }
    if (m_state != State::ready)
        co_return;

    QList<KeyEvent> releases;
    for (const int modifier : kModifierKeys)
        releases.append(KeyEvent{modifier, false});
    // When this fails, _sendKeys() has already dropped the session, so there is nothing left to
    // send the chord to.
    const bool released = co_await _sendKeys(releases);
    if (!self || !released)
        co_return;
    co_await QCoro::sleepFor(m_releaseSettleTime);
    // The desktop may close the session during the pause, which sets the state to idle. This chord
    // is then given up, and the next one opens a new session.
    if (!self || m_state != State::ready)
        co_return;

    QList<KeyEvent> chord;
    for (const int modifier : modifiers)
        chord.append(KeyEvent{modifier, true});
    chord.append(KeyEvent{key, true});
    chord.append(KeyEvent{key, false});
    // For Ctrl+Shift+C the list is 29 down, 42 down, 46 down, 46 up, 42 up, 29 up.
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        chord.append(KeyEvent{*it, false});
    co_await _sendKeys(chord);
}

// The steps depend on each other: SelectDevices and Start both name the handle that _openSession()
// stored. A failure after that point drops the session before the state becomes failed, so no open
// session is left behind.
QCoro::Task<bool> PortalRemoteDesktopKeys::_startNow() {
    QPointer<PortalRemoteDesktopKeys> self(this);
    const Result<QString> session = co_await _openSession();
    if (!self)
        co_return false;
    if (!session) {
        _setState(State::failed, session.error());
        co_return false;
    }

    // Both values must stay uint, because QtDBus derives the D-Bus type from the C++ type and an
    // int would go out as a signed number.
    QVariantMap selectOptions{{QStringLiteral("types"), QVariant::fromValue(kDeviceKeyboard)},
                              {QStringLiteral("persist_mode"), QVariant::fromValue(kPersistUntilRevoked)}};
    // The read function may be unset. Then, as with an empty token, the restore_token option is
    // left out altogether.
    const QString storedToken = m_tokens.read ? m_tokens.read() : QString();
    if (!storedToken.isEmpty())
        selectOptions.insert(QStringLiteral("restore_token"), storedToken);
    const QString selectToken = newPortalToken();
    // This must be the same token that callPortalRequest() gets below, since it works out from it
    // the path on which to listen for the answer.
    selectOptions.insert(QStringLiteral("handle_token"), selectToken);
    QDBusMessage select = portalCall("SelectDevices");
    select << QVariant::fromValue(QDBusObjectPath(m_sessionHandle)) << selectOptions;
    const Result<PortalResponse> selected = co_await callPortalRequest(m_bus, select, selectToken, m_responseTimeout);
    if (!self)
        co_return false;
    // Two kinds of failure meet here: no response at all, with the reason in the error, or a
    // response that did not succeed, with the reason in its code.
    if (!selected || !selected.value().succeeded()) {
        const QString reason = selected ? portalResponseProblem(selected.value().code) : selected.error();
        _dropSession();
        _setState(State::failed, QStringLiteral("the desktop gave no keyboard: ") + reason);
        co_return false;
    }

    // A new token gives this request a path of its own, apart from that of SelectDevices.
    const QString startToken = newPortalToken();
    QDBusMessage startCall = portalCall("Start");
    startCall << QVariant::fromValue(QDBusObjectPath(m_sessionHandle)) << QString()
              << QVariantMap{{QStringLiteral("handle_token"), startToken}};
    const Result<PortalResponse> started = co_await callPortalRequest(m_bus, startCall, startToken, m_responseTimeout);
    if (!self)
        co_return false;
    if (!started || !started.value().succeeded()) {
        const QString reason = started ? portalResponseProblem(started.value().code) : started.error();
        _dropSession();
        _setState(State::failed, QStringLiteral("the desktop did not allow sending keys: ") + reason);
        co_return false;
    }
    const QVariantMap& results = started.value().results;
    // The devices value is a bit mask: 3 & 1 is 1 and passes, 2 & 1 is 0 and fails. A missing
    // entry reads as 0 and fails too, even though the request itself succeeded.
    if ((results.value(QStringLiteral("devices")).toUInt() & kDeviceKeyboard) == 0) {
        _dropSession();
        _setState(State::failed, QStringLiteral("the desktop allowed no keyboard"));
        co_return false;
    }
    // An answer without a token leaves the stored one in place, and an unchanged token is not
    // written again.
    const QString newToken = results.value(QStringLiteral("restore_token")).toString();
    if (!newToken.isEmpty() && newToken != storedToken && m_tokens.write)
        m_tokens.write(newToken);
    _setState(State::ready, QString());
    co_return true;
}

QCoro::Task<Result<QString>> PortalRemoteDesktopKeys::_openSession() {
    QPointer<PortalRemoteDesktopKeys> self(this);
    // Ends a session left from before, so that its handle is not overwritten while the portal
    // still keeps it open.
    _dropSession();
    QDBusMessage createSession = portalCall("CreateSession");
    const Result<QString> opened = co_await openPortalSession(m_bus, std::move(createSession), m_responseTimeout);
    // This text is not shown to anyone: _startNow() makes the same check first and returns before
    // it reads the result.
    if (!self)
        co_return Result<QString>::failure(QStringLiteral("closed"));
    if (!opened)
        co_return opened;
    const QString handle = opened.value();
    m_sessionHandle = handle;
    // A failed connect is logged and the session is used all the same. If its end then goes
    // unnoticed, a failing key call in _sendKeys() still drops it.
    if (!m_bus.connect(QString::fromLatin1(portal::kService), m_sessionHandle,
                       QString::fromLatin1(portal::kSessionInterface), QStringLiteral("Closed"), this, kClosedSlot))
        qCWarning(lcPortalKeys).noquote() << "Cannot listen for the end of the session:" << m_bus.lastError().message();
    co_return Result<QString>::success(handle);
}

QCoro::Task<bool> PortalRemoteDesktopKeys::_sendKeys(QList<KeyEvent> events) {
    QPointer<PortalRemoteDesktopKeys> self(this);
    // All calls go out at once, in order (one connection keeps the order);
    // so a failing press cannot keep the releases after it from being sent.
    QList<QDBusPendingCall> pending;
    for (const KeyEvent& event : events) {
        QDBusMessage call = portalCall("NotifyKeyboardKeycode");
        call << QVariant::fromValue(QDBusObjectPath(m_sessionHandle)) << QVariantMap() << event.keycode
             << uint(event.pressed ? 1 : 0);
        pending.append(m_bus.asyncCall(call, kKeyCallTimeoutMs));
    }
    QString error;
    // Waits for all replies and keeps the first error. The loop touches no members, so one check
    // of self after it is enough.
    for (const QDBusPendingCall& call : pending) {
        const QDBusMessage reply = co_await call;
        if (reply.type() != QDBusMessage::ReplyMessage && error.isEmpty())
            error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    }
    if (!self)
        co_return false;
    if (!error.isEmpty()) {
        qCWarning(lcPortalKeys).noquote()
            << "The desktop portal did not take a key:" << error << "- the session is opened again at the next key";
        _dropSession();
        // Idle and not failed, so that the next chord may open a session again, with the stored
        // restore token if there is one.
        _setState(State::idle, QString());
        co_return false;
    }
    co_return true;
}

void PortalRemoteDesktopKeys::_setState(State state, const QString& failureReason) {
    if (state == State::failed)
        qCWarning(lcPortalKeys).noquote() << "Cannot send copy and paste keys:" << failureReason;
    // The signal goes out when the state or the reason differs, so a second failure with another
    // reason is announced as well. Both fields are set before it, so that slots read the new
    // values.
    const bool changed = state != m_state || failureReason != m_failureReason;
    m_state = state;
    m_failureReason = failureReason;
    if (changed)
        Q_EMIT availabilityChanged();
}

void PortalRemoteDesktopKeys::_dropSession() {
    // Closing comes first because it needs the handle that _forgetSession() clears.
    closePortalSession(m_bus, m_sessionHandle);
    _forgetSession();
}

void PortalRemoteDesktopKeys::_forgetSession() {
    // With no session there is no subscription to remove, which makes repeated calls harmless.
    if (m_sessionHandle.isEmpty())
        return;
    m_bus.disconnect(QString::fromLatin1(portal::kService), m_sessionHandle,
                     QString::fromLatin1(portal::kSessionInterface), QStringLiteral("Closed"), this, kClosedSlot);
    m_sessionHandle.clear();
}

void PortalRemoteDesktopKeys::_onSessionClosed(const QVariantMap&, const QDBusMessage& message) {
    // A Closed signal of an earlier session may still arrive after a new one was opened. Without
    // this check it would end the new one.
    if (message.path() != m_sessionHandle)
        return;
    qCInfo(lcPortalKeys) << "The desktop closed the remote desktop session; it is opened again at the next key";
    _forgetSession();
    _setState(State::idle, QString());
}
