#pragma once

#include "platform/wayland/wayland_connection.h"

#include <memory>

class WlrDataControl;
class WlrToplevelTracker;
class WlrVirtualKeyboard;

// What the wlroots backends share: one compositor connection and, where the
// compositor offers them, one virtual keyboard, one clipboard device and one
// window list. Every backend that needs them holds the same session.
class WlrSession {
public:
    // Connects and sets up what the compositor offers; none when there is no
    // Wayland compositor to reach.
    static std::shared_ptr<WlrSession> connect(const QString& socketName = {});
    // The session of this process (made on first use); none without a compositor.
    static std::shared_ptr<WlrSession> shared();
    ~WlrSession();

    WaylandConnection& connection() { return *m_connection; }
    const WaylandProtocols& protocols() const { return m_connection->protocols(); }
    WlrVirtualKeyboard* keyboard() { return m_keyboard.get(); }
    WlrDataControl* dataControl() { return m_dataControl.get(); }
    WlrToplevelTracker* toplevels() { return m_toplevels.get(); }

private:
    WlrSession() = default;
    std::unique_ptr<WaylandConnection> m_connection;
    std::unique_ptr<WlrToplevelTracker> m_toplevels;
    std::unique_ptr<WlrDataControl> m_dataControl;
    std::unique_ptr<WlrVirtualKeyboard> m_keyboard;
};
