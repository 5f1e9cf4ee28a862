/*
 * Keeps a dark, light or absent preference in step with the desktop portal over D-Bus. With a
 * connected bus, the constructor subscribes to changes and sends one asynchronous read. Values
 * from the reply and from change signals are both decoded by fromSettingValue() and end in _set(),
 * the one place that stores the preference and emits preferenceChanged. Replies go through
 * _finishFirstRead(), where a change signal that came earlier wins.
 */
#include "platform/portal_color_scheme.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPortal, "tandry.platform.portal")

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kReadOne = QStringLiteral("ReadOne");
const QString kRead = QStringLiteral("Read");

// Portals before version 2 of the interface wrap the value of Read in one more variant.
QVariant unwrapped(QVariant value) {
    // At most four layers are removed; a value nested deeper is still a variant afterwards and so
    // counts as no preference.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// Needed because toLongLong() also converts strings and booleans: without this check the string
// "1" would read as dark.
bool isIntegral(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

const char* nameOf(DesktopColorScheme::Preference preference) {
    switch (preference) {
    case DesktopColorScheme::Preference::dark:
        return "dark";
    case DesktopColorScheme::Preference::light:
        return "light";
    case DesktopColorScheme::Preference::none:
        break;
    }
    return "no preference";
}

} // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent)
    : DesktopColorScheme(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected()) {
        qCInfo(lcPortal) << "no session bus; the desktop's colour scheme is not followed";
        // No read will be sent, so the answer counts as in, with the preference left at none.
        m_answered = true;
        return;
    }
    // Listening first: a change made while the first read is under way is not lost.
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(_onSettingChanged(QDBusMessage))))
        qCWarning(lcPortal) << "cannot follow the portal's setting changes";
    _read(kReadOne);
}

PortalColorScheme::~PortalColorScheme() {
    if (m_bus.isConnected())
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(_onSettingChanged(QDBusMessage)));
}

DesktopColorScheme::Preference PortalColorScheme::fromSettingValue(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    if (!isIntegral(plain))
        return Preference::none;
    switch (plain.toLongLong()) {
    case 1:
        return Preference::dark;
    case 2:
        return Preference::light;
    default:
        return Preference::none;
    }
}

void PortalColorScheme::_read(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kNamespace << kKey;
    // As a child of this object the watcher dies with it, so no reply reaches a destroyed
    // receiver. The lambda copies the method name because the reference may not outlive this call.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) { _onReadFinished(finished, method); });
}

void PortalColorScheme::_onReadFinished(QDBusPendingCallWatcher* watcher, const QString& method) {
    // Deletion is deferred because the watcher is still emitting the signal that led here.
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError()) {
        const QDBusError::ErrorType type = reply.error().type();
        // Only a missing ReadOne leads to a second call. If Read fails too, the method test is
        // false and the preference ends as none, so the fallback cannot loop.
        if (method == kReadOne && (type == QDBusError::UnknownMethod || type == QDBusError::UnknownInterface)) {
            _read(kRead);
            return;
        }
        qCInfo(lcPortal) << "no colour scheme from the portal:" << reply.error().name() << reply.error().message();
        _finishFirstRead(Preference::none);
        return;
    }
    const Preference preference = fromSettingValue(reply.argumentAt(0));
    qCInfo(lcPortal) << "desktop colour scheme:" << nameOf(preference);
    _finishFirstRead(preference);
}

void PortalColorScheme::_finishFirstRead(Preference preference) {
    // If a signal brought 1 (dark) and the read then returns 0, dark stays.
    if (!m_changeSeen)
        _set(preference);
    m_answered = true;
}

void PortalColorScheme::_onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The size is tested first, which keeps the at() calls within range.
    if (arguments.size() != 3 || arguments.at(0).toString() != kNamespace || arguments.at(1).toString() != kKey)
        return;
    m_changeSeen = true;
    const Preference preference = fromSettingValue(arguments.at(2));
    qCInfo(lcPortal) << "desktop colour scheme changed:" << nameOf(preference);
    _set(preference);
}

void PortalColorScheme::_set(Preference preference) {
    if (preference == m_preference)
        return;
    // Stored before the signal, so a directly connected slot that calls preference() sees the new
    // value.
    m_preference = preference;
    Q_EMIT preferenceChanged(preference);
}
