#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// One entry of the GlobalShortcuts portal's shortcut lists, D-Bus type
// (sa{sv}): the application's id for the shortcut and its properties
// ("description", "preferred_trigger" going out; "trigger_description"
// coming back).
struct PortalShortcut {
    QString id;
    QVariantMap properties;

    bool operator==(const PortalShortcut&) const = default;
};

using PortalShortcutList = QList<PortalShortcut>;

Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Makes PortalShortcut and PortalShortcutList known to QtDBus (a(sa{sv})).
// Safe to call more than once.
void registerPortalShortcutTypes();
