#pragma once

#include "core/utils/result.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <chrono>
#include <variant>

// Tells the XDG desktop portal which application the connection `bus`
// belongs to (org.freedesktop.host.portal.Registry, xdg-desktop-portal 1.19
// and later). A program that is not sandboxed has no application id the
// portal could find by itself; with one, the desktop names the program in
// its prompts and keeps its shortcuts and permissions under that id. `appId`
// is the base name of the program's .desktop file
// ("app.tandrytext.TandryText").
//
// It must be the connection's first call to the portal: call it at start,
// before probePortals() and before any backend talks to the portal. A portal
// without the registry (older versions) needs nothing and counts as success.
// Fails with a readable reason when the portal refuses (already registered,
// or another call came first) or does not answer within `timeout`.
QCoro::Task<Result<std::monostate>> registerPortalHostApp(QDBusConnection bus, QString appId,
                                                          std::chrono::milliseconds timeout = std::chrono::seconds(5));
