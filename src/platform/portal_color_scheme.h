#pragma once

#include "platform/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>

class QDBusPendingCallWatcher;

// The colour-scheme preference of the XDG desktop portal's Settings
// interface (namespace org.freedesktop.appearance, key color-scheme): read
// once without waiting for the answer, then followed through SettingChanged.
// A bus without the portal, a portal without the setting or any error leaves
// the preference at none.
class PortalColorScheme final : public DesktopColorScheme {
    Q_OBJECT
public:
    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~PortalColorScheme() override;

    Preference preference() const override { return m_preference; }
    // Whether the first read has come back (with a value or an error); a
    // preference it brought has been announced by then.
    bool hasAnswered() const { return m_answered; }

    // What a color-scheme value means: 1 prefers dark, 2 prefers light,
    // anything else (0 included) states no preference. A value the portal
    // wrapped in further variants is unwrapped first.
    static Preference fromSettingValue(const QVariant& value);

private Q_SLOTS:
    // SettingChanged(s namespace, s key, v value); other signatures are ignored.
    void _onSettingChanged(const QDBusMessage& message);

private:
    // ReadOne first (version 2 of the interface), Read where it is missing.
    void _read(const QString& method);
    void _onReadFinished(QDBusPendingCallWatcher* watcher, const QString& method);
    void _set(Preference preference);
    void _finishFirstRead(Preference preference);

    QDBusConnection m_bus;
    Preference m_preference = Preference::none;
    // Once the portal has announced a value, a read still under way is older.
    bool m_changeSeen = false;
    bool m_answered = false;
};
