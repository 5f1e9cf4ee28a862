/*
 * Opens one compositor connection and hangs the window list, the clipboard device and the virtual
 * keyboard on it, each left null when its create() returns none. The window list also feeds the
 * clipboard device, which can ask it for the active window's number. Backends get the common
 * instance through shared(), and their shared pointers keep it alive. Teardown runs in the reverse
 * of the order of creation.
 */
#include "platform/wayland/wlr_session.h"

#include "platform/wayland/wlr_data_control.h"
#include "platform/wayland/wlr_toplevel_tracker.h"
#include "platform/wayland/wlr_virtual_keyboard.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSession, "tandry.wayland")
}

std::shared_ptr<WlrSession> WlrSession::connect(const QString& socketName) {
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::connect(socketName);
    if (!connection)
        return nullptr;
    std::shared_ptr<WlrSession> session(new WlrSession);
    session->m_connection = std::move(connection);
    session->m_toplevels = WlrToplevelTracker::create(*session->m_connection);
    session->m_dataControl = WlrDataControl::create(*session->m_connection);
    if (session->m_dataControl && session->m_toplevels) {
        // The callback keeps a bare pointer to the tracker, so the data control object must go
        // first; the destructor sees to that.
        WlrToplevelTracker* toplevels = session->m_toplevels.get();
        session->m_dataControl->setActiveWindowSource([toplevels]() -> std::optional<std::uint64_t> {
            if (const auto active = toplevels->active())
                return active->id;
            return std::nullopt;
        });
    }
    session->m_keyboard = WlrVirtualKeyboard::create(*session->m_connection);
    const WaylandProtocols& offered = session->m_connection->protocols();
    qCInfo(lcSession).noquote() << QStringLiteral("compositor offers: virtual keyboard %1, data control %2%3, "
                                                  "foreign toplevels %4")
                                       .arg(offered.virtualKeyboard ? "yes" : "no", offered.dataControl ? "yes" : "no",
                                            offered.dataControlPrimary ? " (with primary)" : "",
                                            offered.foreignToplevel ? "yes" : "no");
    return session;
}

std::shared_ptr<WlrSession> WlrSession::shared() {
    // Held by the backends; once they are all gone, the next call connects anew.
    static std::weak_ptr<WlrSession> current;
    if (auto session = current.lock())
        return session;
    std::shared_ptr<WlrSession> session = connect();
    // A failed connect() leaves this empty, so the next call tries again.
    current = session;
    return session;
}

WlrSession::~WlrSession() {
    // The objects on the connection go before the connection.
    m_keyboard.reset();
    // Goes before the tracker that its active-window callback points to.
    m_dataControl.reset();
    m_toplevels.reset();
}
