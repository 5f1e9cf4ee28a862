#pragma once

#include <QString>

// What the running session was found to offer, probed at start: the
// compositor's globals and the desktop portal's interfaces, never the
// desktop's name.
struct DesktopBackendProbe {
    // A Wayland session (WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland).
    bool waylandSession = false;
    // The toolkit runs on X11 (an X session, or XWayland in a Wayland one).
    bool toolkitOnX11 = false;
    // Offered by the Wayland compositor.
    bool virtualKeyboard = false;
    bool dataControl = false;
    bool dataControlPrimary = false;
    bool foreignToplevel = false;
    // Offered by the desktop portal.
    bool portalGlobalShortcuts = false;
    bool portalRemoteDesktop = false;

    bool operator==(const DesktopBackendProbe&) const = default;
};

// Which backend serves each desktop facility. "system" is the window
// system's own backend the toolkit runs on (X11, or Windows); in a Wayland
// session that is XWayland's X11, which reaches X11 programs only.
struct DesktopBackendChoice {
    // Global hotkeys: key grabs, the portal's GlobalShortcuts, or none (the
    // desktop's own shortcut settings run `tandry-text palette`).
    enum class Hotkeys { system, portalGlobalShortcuts, none };
    // The copy and paste keys.
    enum class Keys { system, wlrVirtualKeyboard, portalRemoteDesktop, none };
    // Reading and writing the clipboard: the toolkit's, or data control.
    enum class Clipboard { toolkit, wlrDataControl };
    // The window the keys go to (and its class, which tells terminals apart).
    enum class Windows { system, wlrForeignToplevel, none };
    // The primary selection terminals are read from.
    enum class Primary { system, wlrDataControl, none };

    Hotkeys hotkeys = Hotkeys::none;
    Keys keys = Keys::none;
    Clipboard clipboard = Clipboard::toolkit;
    Windows windows = Windows::none;
    Primary primary = Primary::none;

    // Keys reach only X11 programs: a Wayland session where the only way to
    // send them is XWayland's.
    bool keysReachX11Only(bool waylandSession) const { return waylandSession && keys == Keys::system; }
    // One line for the log.
    QString describe() const;

    bool operator==(const DesktopBackendChoice&) const = default;
};

// The best backend for each facility from what was probed. Outside Wayland
// everything is the window system's. In a Wayland session the compositor's own protocols come
// first (they reach native and XWayland programs alike and need no
// permission dialog), then the portal, then XWayland's X11 (X11 programs
// only); where nothing can send keys, results stay on the clipboard.
DesktopBackendChoice chooseDesktopBackends(const DesktopBackendProbe& probe);
