/*
 * Opens a Wayland connection and drives it from the Qt event loop. connect() creates the object,
 * and one round trip runs _onGlobal() for the announced globals, which binds those in use and
 * records them in the protocol flags. From then on two paths lead to _dispatchPending(): the
 * socket becoming readable and the loop being about to sleep. It runs the listeners of queued
 * events, then flushes the requests made meanwhile. m_lost marks a dead connection and is not
 * cleared again, so later calls return early.
 */
#include "platform/wayland/wayland_connection.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <wayland-client.h>

namespace {

Q_LOGGING_CATEGORY(lcWayland, "tandry.wayland")

template <typename Proxy>
Proxy* bindGlobal(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered,
                  uint32_t wanted) {
    // Binding a higher version than the compositor offers is a protocol error, and a higher one
    // than wanted could bring events our listeners have no entry for. Offered 4 and wanted 2 binds
    // 2; offered 1 and wanted 2 binds 1.
    return static_cast<Proxy*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

} // namespace

WaylandConnection::WaylandConnection(wl_display* display) : m_display(display) {}

WaylandConnection::~WaylandConnection() {
    QObject::disconnect(m_aboutToBlock);
    delete m_notifier;
    if (m_foreignToplevelManager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_foreignToplevelManager);
    if (m_dataControlManager)
        zwlr_data_control_manager_v1_destroy(m_dataControlManager);
    if (m_virtualKeyboardManager)
        zwp_virtual_keyboard_manager_v1_destroy(m_virtualKeyboardManager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        // The destroy requests above only sit in the send buffer until they are flushed. Proxies
        // must be destroyed before the disconnect, which frees the display they belong to.
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

std::unique_ptr<WaylandConnection> WaylandConnection::connect(const QString& socketName) {
    const QByteArray name = socketName.toLocal8Bit();
    wl_display* display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    // Owned from here on, so the early return below also disconnects the display.
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    static const wl_registry_listener listener = {&WaylandConnection::_onGlobal, &WaylandConnection::_onGlobalRemove};
    connection->m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->m_registry, &listener, connection.get());
    // The compositor announces its globals before it answers the round trip, so the protocol flags
    // and managers are filled in once this returns.
    if (!connection->roundtrip())
        return nullptr;

    connection->m_notifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, connection.get());
    QObject::connect(connection->m_notifier, &QSocketNotifier::activated, connection.get(),
                     &WaylandConnection::_onReadable);
    // Events that arrived with a reply we waited for sit in the queue without
    // making the socket readable again; requests wait in the buffer until
    // flushed. Both are handled whenever the loop is about to sleep.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
        WaylandConnection* self = connection.get();
        connection->m_aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, self,
                                                      [self] { self->_dispatchPending(); });
    }
    return connection;
}

void WaylandConnection::_onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                  uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    // Only the first seat is bound; further ones fall through the chain and are ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat) {
        self->m_seat = bindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, 2);
        self->m_protocols.seat = true;
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        self->m_virtualKeyboardManager = bindGlobal<zwp_virtual_keyboard_manager_v1>(
            registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
        self->m_protocols.virtualKeyboard = true;
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        self->m_dataControlManager = bindGlobal<zwlr_data_control_manager_v1>(
            registry, name, &zwlr_data_control_manager_v1_interface, version, 2);
        self->m_protocols.dataControl = true;
        // The primary selection came with version 2 of the protocol, so a compositor offering 1
        // sets dataControl but not this flag.
        self->m_protocols.dataControlPrimary = version >= 2;
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        self->m_foreignToplevelManager = bindGlobal<zwlr_foreign_toplevel_manager_v1>(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, version, 3);
        self->m_protocols.foreignToplevel = true;
    }
}

void WaylandConnection::_onGlobalRemove(void*, wl_registry*, uint32_t) {
    // The globals used here (seat, protocol managers) live as long as the compositor.
}

void WaylandConnection::flush() {
    if (!m_lost)
        wl_display_flush(m_display);
}

bool WaylandConnection::roundtrip() {
    if (m_lost)
        return false;
    if (wl_display_roundtrip(m_display) < 0) {
        // Set before lost() goes out, so that a slot calling back into this object finds the
        // connection marked dead.
        m_lost = true;
        qCWarning(lcWayland) << "the compositor connection failed:" << std::strerror(wl_display_get_error(m_display));
        Q_EMIT lost();
        return false;
    }
    return true;
}

bool WaylandConnection::isAlive() const {
    return !m_lost && wl_display_get_error(m_display) == 0;
}

void WaylandConnection::_onReadable() {
    if (m_lost)
        return;
    // A non-zero result means events are still queued and must be dispatched before the socket may
    // be read. Nothing is read then; the socket stays readable, and the notifier calls again after
    // the dispatch below.
    if (wl_display_prepare_read(m_display) == 0) {
        if (wl_display_read_events(m_display) < 0) {
            // Only marked here: _dispatchPending() finds the flag set with the notifier still
            // enabled, and reports the loss.
            m_lost = true;
        }
    }
    _dispatchPending();
}

void WaylandConnection::_dispatchPending() {
    if (m_lost || wl_display_dispatch_pending(m_display) < 0) {
        // The notifier's state tells whether this method has already reported the loss. Disabling
        // it below makes later calls, such as those from aboutToBlock, return quietly, and stops a
        // closed socket from waking the loop over and over.
        if (!m_lost || m_notifier->isEnabled()) {
            m_lost = true;
            m_notifier->setEnabled(false);
            qCWarning(lcWayland) << "the compositor closed our connection; the Wayland backends stop working";
            Q_EMIT lost();
        }
        return;
    }
    wl_display_flush(m_display);
}
