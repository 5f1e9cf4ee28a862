#include "platform/desktop_session.h"

#include "platform/display_probe.h"

#include <QtGlobal>

namespace {

// QT_QPA_PLATFORM is a list of platforms to try in order ("wayland;xcb"),
// each with options after a colon ("xcb:option"). The first one is what the
// toolkit starts on when it can.
bool choosesX11Platform(const QString& platformPlugin) {
    const QString first = platformPlugin.section(u';', 0, 0).trimmed();
    return first.section(u':', 0, 0) == QLatin1String(kX11PlatformPlugin);
}

bool isWaylandSession(const DesktopSessionEnvironment& environment) {
    return !environment.waylandDisplay.trimmed().isEmpty() ||
           environment.sessionType.trimmed().compare(u"wayland", Qt::CaseInsensitive) == 0;
}

} // namespace

DesktopSessionEnvironment DesktopSessionEnvironment::fromProcess(const DisplayProbe& probe) {
    DesktopSessionEnvironment environment;
    environment.needsX11Display = probe.needsX11Display();
    environment.x11DisplayReachable = environment.needsX11Display && probe.x11DisplayReachable();
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    environment.platformPlugin = qEnvironmentVariable("QT_QPA_PLATFORM");
    return environment;
}

DesktopSessionPlan planDesktopSession(const DesktopSessionEnvironment& environment) {
    DesktopSessionPlan plan;
    if (!environment.needsX11Display)
        return plan;
    if (!environment.x11DisplayReachable) {
        plan.start = DesktopSessionPlan::Start::noDisplay;
        return plan;
    }
    plan.throughXWayland = isWaylandSession(environment);
    // In a Wayland session the toolkit would try its Wayland platform first,
    // where the X11 backends have no connection and hotkeys would silently
    // never fire; any other explicit choice fails them the same way.
    if (!choosesX11Platform(environment.platformPlugin)) {
        plan.platformPlugin = QString::fromLatin1(kX11PlatformPlugin);
        plan.overriddenPlatformPlugin = environment.platformPlugin.trimmed();
    }
    return plan;
}
