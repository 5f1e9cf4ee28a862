#include "desktop/xwayland_notice.h"

#include "desktop/tray_service.h"
#include "state/app_settings_notifier.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcSession, "tandry.app")

// Logged (in English) on the first start in a Wayland session, when the tray
// shows the same notice.
constexpr char kXWaylandNoticeLog[] =
    "Wayland session: Tandry Text runs through XWayland. Hotkeys and text capture work in X11 applications; "
    "native Wayland applications are not reached yet.";

} // namespace

void XWaylandNotice::show(AppSettingsNotifier& settings, std::function<TrayService*()> tray, QObject* context) {
    qCInfo(lcSession) << "Wayland session: running on its X server (XWayland)";
    if (settings.value().xwaylandNoticeShown)
        return;
    // Said once, on this first start in such a session; the log keeps it.
    qCInfo(lcSession).noquote() << kXWaylandNoticeLog;
    settings.recordXWaylandNotice();
    QTimer::singleShot(kTrayDelayMs, context, [tray = std::move(tray)] {
        TrayService* icon = tray ? tray() : nullptr;
        if (!icon)
            return;
        const bool shown = icon->showNotification(
            QCoreApplication::translate("XWaylandNotice", "Wayland session"),
            QCoreApplication::translate("XWaylandNotice",
                                        "Tandry Text runs through XWayland here. Hotkeys and text capture work in X11 "
                                        "applications; native Wayland applications are not reached yet."));
        if (!shown)
            qCInfo(lcSession) << "no system tray to show the XWayland notice on; it stays in the log";
    });
}
