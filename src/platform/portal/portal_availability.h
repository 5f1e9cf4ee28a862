#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <chrono>

// Which of the portal interfaces this program can use are on offer, with
// their versions (0 where an interface is not offered).
struct PortalAvailability {
    uint globalShortcutsVersion = 0;
    uint remoteDesktopVersion = 0;

    bool hasGlobalShortcuts() const { return globalShortcutsVersion > 0; }
    // RemoteDesktop before version 2 cannot keep the user's permission
    // (no restore token): it would ask at every start.
    bool hasRemoteDesktop() const { return remoteDesktopVersion > 0; }

    bool operator==(const PortalAvailability&) const = default;
};

// Asks the XDG desktop portal on `bus` for the "version" property of the
// GlobalShortcuts and RemoteDesktop interfaces (both at once). A bus without
// the portal, an interface it does not have, or no answer within `timeout`
// count as not offered; the probe never waits longer than that.
QCoro::Task<PortalAvailability> probePortals(QDBusConnection bus,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(5));
