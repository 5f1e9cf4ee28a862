#pragma once

#include "platform/global_hotkey.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/portal_serial_gate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>

// Global hotkeys through the XDG desktop portal's GlobalShortcuts interface,
// for Wayland desktops that offer it (KDE Plasma; GNOME from 48).
//
// The first registration opens a portal session (CreateSession). Every
// registration or release then binds the whole current set again
// (BindShortcuts replaces the set): each chord becomes a shortcut whose id is
// the chord's identifier, with a description and the chord as its preferred
// trigger. The desktop may show the user a prompt, and the user may later
// move a shortcut to other keys in the desktop's settings; the ids stay, so
// the presses still reach the right handler. When the last chord goes, the
// session is closed. Activated signals of our session run the handler of
// their id from the event loop.
//
// The portal decides the keys in the end: a registration that succeeds means
// the desktop accepted the shortcut, not that it kept the preferred trigger.
class PortalGlobalShortcuts final : public QObject, public GlobalHotkey {
    Q_OBJECT
public:
    // The text the desktop shows for a chord's shortcut ("Open the palette",
    // a transform's name). Without one, the chord's display name is used.
    using Describe = std::function<QString(const HotkeyChord& chord)>;

    // `bus` is the session bus the portal is on. `responseTimeout` bounds the
    // wait for each of the portal's answers (a prompt the user leaves open
    // counts against it).
    explicit PortalGlobalShortcuts(QDBusConnection bus, Describe describe = {},
                                   std::chrono::milliseconds responseTimeout = std::chrono::minutes(2),
                                   QObject* parent = nullptr);
    // Closes the portal session, which releases every shortcut.
    ~PortalGlobalShortcuts() override;

    // The backend on the user's session bus. Whether the portal there offers
    // GlobalShortcuts is for probePortals() to tell.
    static std::unique_ptr<PortalGlobalShortcuts> onSessionBus(Describe describe = {});

    QCoro::Task<Result<std::monostate>> registerHotkey(HotkeyChord chord, PressHandler onPress) override;
    QCoro::Task<> unregisterHotkey(HotkeyChord chord) override;

    // The session's object path; empty while there is none.
    const QString& sessionHandle() const { return m_sessionHandle; }
    // The activation token that came with the last press delivered to a
    // handler, when the desktop sends one (newer portals do); empty otherwise.
    // A window shown because of the press can be activated with it
    // (xdg-activation), where the compositor would otherwise refuse the focus.
    const QString& lastActivationToken() const { return m_lastActivationToken; }

private Q_SLOTS:
    void _onActivated(const QDBusObjectPath& sessionHandle, const QString& shortcutId, qulonglong timestamp,
                      const QVariantMap& options);
    void _onSessionClosed(const QVariantMap& details, const QDBusMessage& message);

private:
    struct Binding {
        QString trigger;
        QString description;
        PressHandler onPress;
    };

    QCoro::Task<Result<std::monostate>> _registerNow(HotkeyChord chord, PressHandler onPress);
    QCoro::Task<> _unregisterNow(QString identifier);
    QCoro::Task<Result<QString>> _ensureSession();
    // Binds `bindings` as the whole set of the current session.
    QCoro::Task<Result<PortalResponse>> _bind(QMap<QString, Binding> bindings);
    void _forgetSession();

    QDBusConnection m_bus;
    Describe m_describe;
    std::chrono::milliseconds m_responseTimeout;
    QString m_sessionHandle;
    QMap<QString, Binding> m_bindings;
    QString m_lastActivationToken;
    PortalSerialGate m_gate;
};
