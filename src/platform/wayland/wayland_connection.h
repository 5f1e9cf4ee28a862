#pragma once

#include <QObject>
#include <QString>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;
class QSocketNotifier;

// Which of the protocols the desktop backends use the compositor offers.
struct WaylandProtocols {
    bool seat = false;
    // zwp_virtual_keyboard_v1: sends keys as if typed.
    bool virtualKeyboard = false;
    // zwlr_data_control_v1: reads and writes the clipboard without focus;
    // from version 2 the primary selection too.
    bool dataControl = false;
    bool dataControlPrimary = false;
    // zwlr_foreign_toplevel_management_v1: the windows, which one is active,
    // their app ids, and activating one again.
    bool foreignToplevel = false;

    bool operator==(const WaylandProtocols&) const = default;
};

// A connection of our own to the Wayland compositor, beside whatever
// connection the toolkit has (it may run on XWayland). Its events are read
// and dispatched on the user-interface thread from the event loop; requests
// are flushed before the loop sleeps.
class WaylandConnection final : public QObject {
    Q_OBJECT
public:
    ~WaylandConnection() override;

    // Connects to WAYLAND_DISPLAY (or `socketName` when given) and learns the
    // globals with one round trip; none when there is no compositor to reach.
    static std::unique_ptr<WaylandConnection> connect(const QString& socketName = {});

    const WaylandProtocols& protocols() const { return m_protocols; }
    wl_display* display() const { return m_display; }
    wl_seat* seat() const { return m_seat; }
    zwp_virtual_keyboard_manager_v1* virtualKeyboardManager() const { return m_virtualKeyboardManager; }
    zwlr_data_control_manager_v1* dataControlManager() const { return m_dataControlManager; }
    zwlr_foreign_toplevel_manager_v1* foreignToplevelManager() const { return m_foreignToplevelManager; }

    // Sends the requests made so far.
    void flush();
    // Sends the requests and waits until the compositor has handled them,
    // dispatching the events that came back. Blocks briefly; for start-up.
    bool roundtrip();
    // False once the compositor has closed the connection or sent a protocol error.
    bool isAlive() const;

Q_SIGNALS:
    // The compositor closed the connection (it ended, or we broke its protocol).
    void lost();

private:
    explicit WaylandConnection(wl_display* display);
    void _onReadable();
    void _dispatchPending();
    static void _onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void _onGlobalRemove(void* data, wl_registry* registry, uint32_t name);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_virtualKeyboardManager = nullptr;
    zwlr_data_control_manager_v1* m_dataControlManager = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_foreignToplevelManager = nullptr;
    WaylandProtocols m_protocols;
    QSocketNotifier* m_notifier = nullptr;
    QMetaObject::Connection m_aboutToBlock;
    bool m_lost = false;
};
