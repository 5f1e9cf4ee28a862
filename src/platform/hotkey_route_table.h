#pragma once

#include "platform/global_hotkey.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Which registrations share one native grab. The same chord may be bound
// twice (the palette and a transform, or two transforms): a second native
// grab of the same chord by the same program is refused on Windows and
// silently merged on X11, and releasing it once would release it for both.
// So the backends grab a native chord once, count its users, and release it
// with the last one. `NativeKey` is the backend's own packing of the chord.
class HotkeyRouteTable {
public:
    using NativeKey = quint64;

    // Records the registration; answers true when it is the first user of
    // `nativeKey`, so that the caller has to grab it. The identifier must not
    // be registered (remove it first).
    bool add(const QString& identifier, NativeKey nativeKey, GlobalHotkey::PressHandler handler);
    // Forgets the registration; answers its native key when it was that key's
    // last user, so that the caller has to release the grab.
    std::optional<NativeKey> remove(const QString& identifier);
    bool contains(const QString& identifier) const { return m_routes.contains(identifier); }
    bool isGrabbed(NativeKey nativeKey) const;
    // The handlers of every registration of `nativeKey`, in registration order.
    QList<GlobalHotkey::PressHandler> handlersFor(NativeKey nativeKey) const;
    // Every grabbed native key, once each.
    QList<NativeKey> grabbedKeys() const;

private:
    struct Route {
        NativeKey nativeKey;
        GlobalHotkey::PressHandler handler;
        quint64 order;
    };
    QMap<QString, Route> m_routes;
    quint64 m_nextOrder = 0;
};
