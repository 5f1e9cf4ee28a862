/*
 * Serves one setting over a D-Bus connection of its own. start() connects, registers the object
 * and takes the service name; from then on handleMessage() answers method calls, and
 * changeColorScheme() stores a value and signals it through announce(). The value and the call
 * counters are shared between the test's side and handleMessage(), so m_mutex guards them. start()
 * has to come before a signal is sent, since announce() uses m_bus.
 */
#include "support/fake_settings_portal.h"

#include <QAtomicInt>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Qt keeps named connections in a process-wide table, and connecting under a name in use gives
// back the existing connection. The counter gives each portal its own: fake-settings-portal-0,
// then fake-settings-portal-1, and so on.
QString uniqueConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("fake-settings-portal-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

FakeSettingsPortal::FakeSettingsPortal(Version version, std::optional<quint32> colorScheme)
    : m_version(version), m_connectionName(uniqueConnectionName()), m_colorScheme(colorScheme) {}

// Does nothing on the bus if start() was never called. The member handle is dropped before
// disconnectFromBus() so that no reference held by this object keeps the connection open.
FakeSettingsPortal::~FakeSettingsPortal() {
    if (!m_bus)
        return;
    m_bus->unregisterObject(kPath);
    m_bus->unregisterService(kService);
    m_bus.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QString FakeSettingsPortal::start(const QString& address) {
    m_bus = QDBusConnection::connectToBus(address, m_connectionName);
    if (!m_bus->isConnected())
        return QStringLiteral("cannot connect to the bus: ") + m_bus->lastError().message();
    // The object comes before the name, so a client that sees the name appear finds the object
    // ready to answer.
    if (!m_bus->registerVirtualObject(kPath, this, QDBusConnection::SingleNode))
        return QStringLiteral("cannot register the portal's object");
    if (!m_bus->registerService(kService))
        return QStringLiteral("cannot own the portal's name: ") + m_bus->lastError().message();
    return {};
}

void FakeSettingsPortal::changeColorScheme(quint32 value) {
    {
        // The value is stored, and the lock released, before the signal goes out, so a client that
        // reads on receiving it gets the new value.
        QMutexLocker lock(&m_mutex);
        m_colorScheme = value;
    }
    announce(kNamespace, kKey, QVariant::fromValue(value));
}

void FakeSettingsPortal::announce(const QString& settingNamespace, const QString& key, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    // The QDBusVariant makes the third argument a D-Bus variant; a bare quint32 would go out as
    // type u and give the signature ssu instead of ssv.
    signal << settingNamespace << key << QVariant::fromValue(QDBusVariant(value));
    m_bus->send(signal);
}

int FakeSettingsPortal::readOneCalls() const {
    QMutexLocker lock(&m_mutex);
    return m_readOneCalls;
}

int FakeSettingsPortal::readCalls() const {
    QMutexLocker lock(&m_mutex);
    return m_readCalls;
}

bool FakeSettingsPortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // False tells Qt that the message was not handled here.
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != kInterface)
        return false;
    const bool readOne = message.member() == QStringLiteral("ReadOne");
    const bool read = message.member() == QStringLiteral("Read");
    std::optional<quint32> value;
    {
        QMutexLocker lock(&m_mutex);
        // Counted before the checks below, so a ReadOne that a readOnly portal rejects still shows
        // in readOneCalls().
        if (readOne)
            ++m_readOneCalls;
        if (read)
            ++m_readCalls;
        value = m_colorScheme;
    }
    if ((!readOne && !read) || (readOne && m_version == Version::readOnly)) {
        connection.send(
            message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ") + message.member()));
        return true;
    }
    const QList<QVariant> arguments = message.arguments();
    // Must come before the at() calls below: the signature ss guarantees two string arguments.
    if (message.signature() != QStringLiteral("ss")) {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("expected (ss)")));
        return true;
    }
    if (arguments.at(0).toString() != kNamespace || arguments.at(1).toString() != kKey || !value) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                 QStringLiteral("Requested setting not found")));
        return true;
    }
    // ReadOne answers the value itself; Read (before version 2) one more variant around it.
    QVariant answer = QVariant::fromValue(QDBusVariant(QVariant::fromValue(*value)));
    if (read)
        answer = QVariant::fromValue(QDBusVariant(answer));
    connection.send(message.createReply(answer));
    return true;
}

QString FakeSettingsPortal::introspect(const QString&) const {
    QString methods = QStringLiteral(R"(<method name="Read"><arg type="s" name="namespace" direction="in"/>)"
                                     R"(<arg type="s" name="key" direction="in"/>)"
                                     R"(<arg type="v" name="value" direction="out"/></method>)");
    // Kept in step with handleMessage(), which rejects ReadOne for a readOnly portal.
    if (m_version == Version::current)
        methods += QStringLiteral(R"(<method name="ReadOne"><arg type="s" name="namespace" direction="in"/>)"
                                  R"(<arg type="s" name="key" direction="in"/>)"
                                  R"(<arg type="v" name="value" direction="out"/></method>)");
    return QStringLiteral(R"(<interface name="org.freedesktop.portal.Settings">)") + methods +
           QStringLiteral(R"(<signal name="SettingChanged"><arg type="s" name="namespace"/>)"
                          R"(<arg type="s" name="key"/><arg type="v" name="value"/></signal></interface>)");
}
