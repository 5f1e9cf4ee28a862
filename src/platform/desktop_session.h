#pragma once

#include <QString>
#include <optional>

class DisplayProbe;

// Written to standard error when the tray application has no X display to
// run on; the process then ends with exit code 1.
inline constexpr char kNoX11DisplayMessage[] =
    "Tandry Text needs a graphical session (X11 or Wayland); no display was found. "
    "The command line works without one: tandry-text transform ID < input";

// The toolkit platform the X11 backends need: they talk to the X connection
// of the application, which only the xcb platform has.
inline constexpr char kX11PlatformPlugin[] = "xcb";
// The toolkit's own Wayland platform, for Wayland sessions without XWayland.
inline constexpr char kWaylandPlatformPlugin[] = "wayland";

// What the session offers the tray application, as read at start-up.
struct DesktopSessionEnvironment {
    // This build's desktop backends talk to an X server (false on Windows).
    bool needsX11Display = true;
    // The X display named by DISPLAY accepted a connection.
    bool x11DisplayReachable = false;
    // The compositor named by WAYLAND_DISPLAY accepted a connection.
    bool waylandDisplayReachable = false;
    // WAYLAND_DISPLAY, XDG_SESSION_TYPE and QT_QPA_PLATFORM as set.
    QString waylandDisplay;
    QString sessionType;
    QString platformPlugin;

    // Reads this process's variables; asks the probe for the X display only
    // where the backends need one.
    static DesktopSessionEnvironment fromProcess(const DisplayProbe& probe);
};

// How the tray application starts in that session.
struct DesktopSessionPlan {
    enum class Start { run, noDisplay };

    Start start = Start::run;
    // A Wayland session (its compositor's protocols may serve the backends).
    bool waylandSession = false;
    // A Wayland session whose X server (XWayland) the toolkit runs on.
    bool throughXWayland = false;
    // The platform the toolkit must start on, whatever it would pick itself;
    // none leaves the choice to the toolkit.
    std::optional<QString> platformPlugin;
    // The user's own QT_QPA_PLATFORM that platformPlugin overrides (worth a
    // log line); empty when there was none to override.
    QString overriddenPlatformPlugin;

    bool operator==(const DesktopSessionPlan&) const = default;
};

// The start-up decision. With a reachable X display the toolkit runs on xcb
// (an explicit xcb choice of the user is kept with its options), and a
// Wayland session (XDG_SESSION_TYPE=wayland or WAYLAND_DISPLAY set) is marked
// as running through XWayland: its windows can place themselves. A Wayland
// session without XWayland runs the toolkit on Wayland itself. Neither means
// no start.
DesktopSessionPlan planDesktopSession(const DesktopSessionEnvironment& environment);
