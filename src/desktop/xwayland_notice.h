#pragma once

#include <functional>

class AppSettingsNotifier;
class QObject;
class TrayService;

// Running through XWayland in a Wayland session: hotkeys and synthetic keys
// reach X11 applications only. The log says so at every start; the user is
// told once, from the tray, on the first start in such a session.
class XWaylandNotice final {
public:
    // The notification comes this long after the start, once the tray host
    // has had time to dock the icon it is shown beside.
    static constexpr int kTrayDelayMs = 1000;

    // `tray` answers the tray when the notice is due (none: log only);
    // `context` ends the wait when it goes.
    static void show(AppSettingsNotifier& settings, std::function<TrayService*()> tray, QObject* context);
};
