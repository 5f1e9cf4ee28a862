/*
 * Turns the probe's findings into one backend per facility and renders such a choice as a log
 * line. Outside a Wayland session the probe's other fields are not read. Inside one, each facility
 * has its own if-chain whose first match wins, and a facility that nothing matches keeps the
 * default of the struct. The window choice reads the key choice, so the keys must be settled
 * before it.
 */
#include "platform/desktop_backend_choice.h"

#include <QStringList>

namespace {

const char* name(DesktopBackendChoice::Hotkeys value) {
    switch (value) {
    case DesktopBackendChoice::Hotkeys::system:
        return "the window system's key grabs";
    case DesktopBackendChoice::Hotkeys::portalGlobalShortcuts:
        return "portal GlobalShortcuts";
    case DesktopBackendChoice::Hotkeys::none:
        return "the desktop's own shortcut settings";
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler that checks enum switches can point out a forgotten enumerator.
    return "";
}

const char* name(DesktopBackendChoice::Keys value) {
    switch (value) {
    case DesktopBackendChoice::Keys::system:
        return "the window system's synthetic keys";
    case DesktopBackendChoice::Keys::wlrVirtualKeyboard:
        return "virtual keyboard";
    case DesktopBackendChoice::Keys::portalRemoteDesktop:
        return "portal RemoteDesktop";
    case DesktopBackendChoice::Keys::none:
        return "none (results stay on the clipboard)";
    }
    return "";
}

const char* name(DesktopBackendChoice::Clipboard value) {
    return value == DesktopBackendChoice::Clipboard::wlrDataControl ? "data control" : "toolkit";
}

const char* name(DesktopBackendChoice::Windows value) {
    switch (value) {
    case DesktopBackendChoice::Windows::system:
        return "the window system's";
    case DesktopBackendChoice::Windows::wlrForeignToplevel:
        return "foreign toplevels";
    case DesktopBackendChoice::Windows::none:
        return "none";
    }
    return "";
}

const char* name(DesktopBackendChoice::Primary value) {
    switch (value) {
    case DesktopBackendChoice::Primary::system:
        return "the window system's";
    case DesktopBackendChoice::Primary::wlrDataControl:
        return "data control";
    case DesktopBackendChoice::Primary::none:
        return "none";
    }
    return "";
}

} // namespace

QString DesktopBackendChoice::describe() const {
    // The multi-argument arg() fills all five places in one pass, so a percent sign in a name
    // would not be taken for a place marker.
    return QStringLiteral("hotkeys: %1; keys: %2; clipboard: %3; windows: %4; primary selection: %5")
        .arg(QLatin1String(name(hotkeys)), QLatin1String(name(keys)), QLatin1String(name(clipboard)),
             QLatin1String(name(windows)), QLatin1String(name(primary)));
}

DesktopBackendChoice chooseDesktopBackends(const DesktopBackendProbe& probe) {
    using Choice = DesktopBackendChoice;
    Choice choice;
    if (!probe.waylandSession) {
        // The values are matched to the fields by position, so they must follow the struct's
        // declaration order.
        return {Choice::Hotkeys::system, Choice::Keys::system, Choice::Clipboard::toolkit, Choice::Windows::system,
                Choice::Primary::system};
    }

    // With virtualKeyboard and portalRemoteDesktop both true, the virtual keyboard is taken. X11
    // keys come last because here they reach X11 programs only.
    if (probe.virtualKeyboard)
        choice.keys = Choice::Keys::wlrVirtualKeyboard;
    else if (probe.portalRemoteDesktop)
        choice.keys = Choice::Keys::portalRemoteDesktop;
    else if (probe.toolkitOnX11)
        choice.keys = Choice::Keys::system;

    if (probe.dataControl)
        choice.clipboard = Choice::Clipboard::wlrDataControl;

    // X11 window lookup is paired with X11 keys. If the keys go through the portal and there are
    // no foreign toplevels, windows stays none even with toolkitOnX11 set.
    if (probe.foreignToplevel)
        choice.windows = Choice::Windows::wlrForeignToplevel;
    else if (choice.keys == Choice::Keys::system)
        choice.windows = Choice::Windows::system;

    // X11's primary selection serves only when data control is absent altogether: dataControl
    // without dataControlPrimary gives none, even with toolkitOnX11 set.
    if (probe.dataControl && probe.dataControlPrimary)
        choice.primary = Choice::Primary::wlrDataControl;
    else if (probe.toolkitOnX11 && !probe.dataControl)
        choice.primary = Choice::Primary::system;

    if (probe.portalGlobalShortcuts)
        choice.hotkeys = Choice::Hotkeys::portalGlobalShortcuts;
    else if (probe.toolkitOnX11)
        choice.hotkeys = Choice::Hotkeys::system;
    return choice;
}
