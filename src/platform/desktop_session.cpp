#include "platform/desktop_session.h"

#include "platform/display_probe.h"

#include <QFile>
#include <QtGlobal>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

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

// Whether the compositor's socket (WAYLAND_DISPLAY, a name in the runtime
// folder or an absolute path) accepts a connection; closed again at once.
bool waylandSocketAccepts(const QString& display) {
#ifdef Q_OS_UNIX
    const QString name = display.trimmed();
    if (name.isEmpty())
        return false;
    const QString path = name.startsWith(u'/') ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + name;
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (native.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
#else
    Q_UNUSED(display);
    return false;
#endif
}

} // namespace

DesktopSessionEnvironment DesktopSessionEnvironment::fromProcess(const DisplayProbe& probe) {
    DesktopSessionEnvironment environment;
    environment.needsX11Display = probe.needsX11Display();
    environment.x11DisplayReachable = environment.needsX11Display && probe.x11DisplayReachable();
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    environment.platformPlugin = qEnvironmentVariable("QT_QPA_PLATFORM");
    environment.waylandDisplayReachable = environment.needsX11Display && !environment.x11DisplayReachable &&
                                          waylandSocketAccepts(environment.waylandDisplay);
    return environment;
}

DesktopSessionPlan planDesktopSession(const DesktopSessionEnvironment& environment) {
    DesktopSessionPlan plan;
    if (!environment.needsX11Display)
        return plan;
    if (!environment.x11DisplayReachable) {
        if (environment.waylandDisplayReachable && !environment.waylandDisplay.trimmed().isEmpty()) {
            plan.waylandSession = true;
            plan.platformPlugin = QString::fromLatin1(kWaylandPlatformPlugin);
            if (!environment.platformPlugin.trimmed().isEmpty() &&
                environment.platformPlugin.trimmed() != QLatin1String(kWaylandPlatformPlugin))
                plan.overriddenPlatformPlugin = environment.platformPlugin.trimmed();
            return plan;
        }
        plan.start = DesktopSessionPlan::Start::noDisplay;
        return plan;
    }
    plan.waylandSession = isWaylandSession(environment);
    plan.throughXWayland = plan.waylandSession;
    // In a Wayland session the toolkit would try its Wayland platform first,
    // where the X11 backends have no connection and hotkeys would silently
    // never fire; any other explicit choice fails them the same way.
    if (!choosesX11Platform(environment.platformPlugin)) {
        plan.platformPlugin = QString::fromLatin1(kX11PlatformPlugin);
        plan.overriddenPlatformPlugin = environment.platformPlugin.trimmed();
    }
    return plan;
}
