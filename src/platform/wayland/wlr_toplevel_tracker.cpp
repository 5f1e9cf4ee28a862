/*
 * Mirrors the compositor's window list in a map from protocol handle to an Entry. Events arrive
 * through static C callbacks, which write into the entry's pending copy; the "done" event
 * publishes that copy as current and emits changed(). Queries read the current copy alone, so
 * callers do not see a half-delivered update. Activation goes the other way, as a request on the
 * handle that belongs to a window's number.
 */
#include "platform/wayland/wlr_toplevel_tracker.h"

#include "platform/wayland/wayland_connection.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

// The C callback tables for the protocol; the data pointer passed to each callback is the tracker
// itself. A nested friend of the tracker, it reaches the private entries directly.
struct WlrToplevelHandlers {
    // Null for a handle that is not in the map, and the callbacks then ignore the event.
    static WlrToplevelTracker::Entry* entry(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* tracker = static_cast<WlrToplevelTracker*>(data);
        const auto it = tracker->m_entries.find(handle);
        return it == tracker->m_entries.end() ? nullptr : &it->second;
    }
    static void title(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title) {
        if (auto* e = entry(data, handle))
            e->pending.title = QString::fromUtf8(title);
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
        if (auto* e = entry(data, handle))
            e->pending.appId = QString::fromUtf8(appId);
    }
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
        auto* e = entry(data, handle);
        if (!e)
            return;
        // The array lists every state that holds now, so a window that lost the focus simply lacks
        // the activated value. Without this reset it would stay marked active.
        e->pending.activated = false;
        const auto* values = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                e->pending.activated = true;
        }
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        if (auto* e = entry(data, handle)) {
            // Copies rather than moves: an event names what changed, so pending must keep the rest
            // for the next "done".
            e->current = e->pending;
            Q_EMIT static_cast<WlrToplevelTracker*>(data)->changed();
        }
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* tracker = static_cast<WlrToplevelTracker*>(data);
        // Erased along with the handle, so that the destructor does not destroy it a second time.
        // The signal comes last, when active() and find() no longer return the window.
        tracker->m_entries.erase(handle);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        Q_EMIT tracker->changed();
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
        &title, &appId, &outputEnter, &outputLeave, &state, &done, &closed, &parent};

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* tracker = static_cast<WlrToplevelTracker*>(data);
        WlrToplevelTracker::Entry entry;
        // Both copies get the number, because "done" overwrites current as a whole and would
        // otherwise reset it to 0. Counting starts at 1, so 0 names no window.
        entry.pending.id = entry.current.id = tracker->m_nextId++;
        tracker->m_entries.emplace(handle, entry);
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, tracker);
    }
    static void finished(void*, zwlr_foreign_toplevel_manager_v1*) {}

    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {&toplevel, &finished};
};

std::unique_ptr<WlrToplevelTracker> WlrToplevelTracker::create(WaylandConnection& connection) {
    if (!connection.foreignToplevelManager() || !connection.seat())
        return nullptr;
    std::unique_ptr<WlrToplevelTracker> tracker(new WlrToplevelTracker(connection));
    // The tracker's address is the callbacks' data from here on, so the object must stay where it
    // is on the heap; returning the unique_ptr does not move it.
    zwlr_foreign_toplevel_manager_v1_add_listener(connection.foreignToplevelManager(),
                                                  &WlrToplevelHandlers::kManagerListener, tracker.get());
    // The existing windows and their state arrive now.
    connection.roundtrip();
    // Handles get their listeners while the first round trip is dispatched; the second gives the
    // events that follow on those handles time to arrive before anyone asks for the active window.
    connection.roundtrip();
    return tracker;
}

WlrToplevelTracker::WlrToplevelTracker(WaylandConnection& connection) : m_connection(connection) {}

WlrToplevelTracker::~WlrToplevelTracker() {
    // The connection is held by reference and must outlive the tracker, even when it is already
    // dead.
    if (!m_connection.isAlive())
        return;
    for (auto& [handle, entry] : m_entries)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    m_connection.flush();
}

std::optional<WlrToplevelTracker::Toplevel> WlrToplevelTracker::active() const {
    for (const auto& [handle, entry] : m_entries) {
        // The map is ordered by handle address, so if several windows are marked active the lowest
        // address decides, not the latest change.
        if (entry.current.activated)
            return entry.current;
    }
    return std::nullopt;
}

std::optional<WlrToplevelTracker::Toplevel> WlrToplevelTracker::find(std::uint64_t id) const {
    for (const auto& [handle, entry] : m_entries) {
        if (entry.current.id == id)
            return entry.current;
    }
    return std::nullopt;
}

bool WlrToplevelTracker::requestActivation(std::uint64_t id) {
    for (auto& [handle, entry] : m_entries) {
        if (entry.current.id == id) {
            zwlr_foreign_toplevel_handle_v1_activate(handle, m_connection.seat());
            m_connection.flush();
            // True means that the request was sent, not that the window has the focus; that shows
            // later through changed() and active().
            return true;
        }
    }
    return false;
}
