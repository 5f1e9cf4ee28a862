#pragma once

#include "core/utils/result.h"
#include "platform/keystroke_simulator.h"
#include "platform/portal/portal_serial_gate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

// Where the RemoteDesktop portal's restore token is kept between runs (the
// application's preference store). The token lets the desktop remember the
// user's permission, so it is asked for once and not at every start. It is
// no password, but it is private: it is never logged.
struct PortalRestoreTokenStore {
    // The stored token; empty when there is none.
    std::function<QString()> read;
    // Replaces the stored token.
    std::function<void(const QString& token)> write;
};

// Copy and paste keys through the XDG desktop portal's RemoteDesktop
// interface (version 2), for Wayland desktops that offer no virtual keyboard
// protocol to clients (KDE Plasma, GNOME).
//
// A session with a keyboard device is opened once: CreateSession,
// SelectDevices (keyboard, persistent, with the stored restore token), Start.
// The first Start shows the desktop's permission prompt; its answer carries a
// restore token, stored through PortalRestoreTokenStore, with which later
// runs start without a prompt. Call start() when the application starts, so
// the prompt appears then and not in the middle of the first capture (where
// it would take the keyboard focus from the window whose text is wanted); a
// simulate call that finds no session starts one itself.
//
// Keys go out as evdev key codes (NotifyKeyboardKeycode), in order: first a
// release of every modifier key, so the modifiers the user may still hold
// from the hotkey do not join the shortcut (desktops that only let a device
// release its own keys ignore these), then, after a short pause, the
// modifiers, the key, its release and the modifiers' releases in reverse.
// Every press is released even when a call fails.
//
// When the session cannot be started (the user declined, the desktop
// refused, no portal), every simulate call completes without sending
// anything; available() is false and failureReason() says why, so the
// application can leave the result on the clipboard and tell the user which
// keys to press. The failure stands until start() is called again.
class PortalRemoteDesktopKeys final : public QObject, public KeystrokeSimulator {
    Q_OBJECT
public:
    explicit PortalRemoteDesktopKeys(QDBusConnection bus, PortalRestoreTokenStore tokens,
                                     std::chrono::milliseconds releaseSettleTime = std::chrono::milliseconds(20),
                                     std::chrono::milliseconds responseTimeout = std::chrono::minutes(2),
                                     QObject* parent = nullptr);
    // Closes the portal session.
    ~PortalRemoteDesktopKeys() override;

    // The backend on the user's session bus. Whether the portal there offers
    // RemoteDesktop is for probePortals() to tell.
    static std::unique_ptr<PortalRemoteDesktopKeys> onSessionBus(PortalRestoreTokenStore tokens);

    // Opens the session unless one is open, also after a failure; answers
    // whether keys can be sent.
    QCoro::Task<bool> start();

    QCoro::Task<> simulateCopy() override;
    QCoro::Task<> simulatePaste() override;
    QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) override;

    // True while a started session can take keys.
    bool available() const { return m_state == State::ready; }
    // After a declined or failed start no key goes out until start() runs
    // again; results then stay on the clipboard.
    bool canSendKeys() const override { return m_state != State::failed; }
    // Why keys cannot be sent, after a failed start; empty otherwise.
    const QString& failureReason() const { return m_failureReason; }

Q_SIGNALS:
    // available() or failureReason() changed.
    void availabilityChanged();

private Q_SLOTS:
    void _onSessionClosed(const QVariantMap& details, const QDBusMessage& message);

private:
    enum class State { idle, ready, failed };
    struct KeyEvent {
        int keycode;
        bool pressed;
    };

    QCoro::Task<> _sendChord(QList<int> modifiers, int key);
    // Runs the session's start steps; the gate must be held.
    QCoro::Task<bool> _startNow();
    QCoro::Task<Result<QString>> _openSession();
    QCoro::Task<bool> _sendKeys(QList<KeyEvent> events);
    void _setState(State state, const QString& failureReason);
    // Closes the session at the portal, then forgets it.
    void _dropSession();
    // Forgets the session (one the portal closed itself).
    void _forgetSession();

    QDBusConnection m_bus;
    PortalRestoreTokenStore m_tokens;
    std::chrono::milliseconds m_releaseSettleTime;
    std::chrono::milliseconds m_responseTimeout;
    State m_state = State::idle;
    QString m_failureReason;
    QString m_sessionHandle;
    PortalSerialGate m_gate;
};
