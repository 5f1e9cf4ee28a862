#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

class WaylandConnection;
struct zwlr_foreign_toplevel_handle_v1;

// The compositor's list of toplevel windows (every client's, XWayland ones
// included), kept current from its events: each window's app id, title and
// whether it is the active one. Windows are named by numbers of our own,
// never reused while the program runs.
class WlrToplevelTracker final : public QObject {
    Q_OBJECT
public:
    struct Toplevel {
        std::uint64_t id = 0;
        QString appId;
        QString title;
        bool activated = false;
    };

    // None when the compositor has no foreign-toplevel management.
    static std::unique_ptr<WlrToplevelTracker> create(WaylandConnection& connection);
    ~WlrToplevelTracker() override;

    std::optional<Toplevel> active() const;
    std::optional<Toplevel> find(std::uint64_t id) const;
    // Asks the compositor to activate the window (focus and raise); false when it is gone.
    bool requestActivation(std::uint64_t id);

Q_SIGNALS:
    // A window's state was completed (its "done"), or a window closed.
    void changed();

private:
    explicit WlrToplevelTracker(WaylandConnection& connection);
    struct Entry {
        Toplevel current;
        Toplevel pending;
    };
    friend struct WlrToplevelHandlers;

    WaylandConnection& m_connection;
    std::map<zwlr_foreign_toplevel_handle_v1*, Entry> m_entries;
    std::uint64_t m_nextId = 1;
};
