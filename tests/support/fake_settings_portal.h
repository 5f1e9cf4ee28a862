#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <optional>

// The desktop portal's Settings interface as a test plays it: it owns
// org.freedesktop.portal.Desktop on a bus, on a connection of its own, and
// answers for org.freedesktop.appearance / color-scheme. The calls arrive
// over the real bus, as from the real portal.
class FakeSettingsPortal final : public QDBusVirtualObject {
    Q_OBJECT
public:
    enum class Version {
        // ReadOne (version 2 of the interface) and Read.
        current,
        // Read only, its value wrapped in one more variant; ReadOne is an unknown method.
        readOnly,
    };

    // `colorScheme` none: the portal has no such setting (Read and ReadOne fail with NotFound).
    FakeSettingsPortal(Version version, std::optional<quint32> colorScheme);
    ~FakeSettingsPortal() override;

    // Connects to the bus at `address` and takes the portal's name and object.
    // Empty on success, else what went wrong.
    QString start(const QString& address);

    // Stores the value and announces it with SettingChanged, as a desktop
    // does when the user switches.
    void changeColorScheme(quint32 value);
    // Announces a change of another setting (nothing stored).
    void announce(const QString& settingNamespace, const QString& key, const QVariant& value);

    // How often each method was called so far.
    int readOneCalls() const;
    int readCalls() const;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    const Version m_version;
    const QString m_connectionName;
    std::optional<QDBusConnection> m_bus;
    mutable QMutex m_mutex;
    std::optional<quint32> m_colorScheme;
    int m_readOneCalls = 0;
    int m_readCalls = 0;
};
