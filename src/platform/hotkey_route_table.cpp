/*
 * Keeps one route per identifier and derives everything else from those routes: whether a key is
 * grabbed is found by searching them, not by a separate count that could drift.
 */
#include "platform/hotkey_route_table.h"

#include <QSet>
#include <algorithm>

bool HotkeyRouteTable::add(const QString& identifier, NativeKey nativeKey, GlobalHotkey::PressHandler handler) {
    // Asked before the insert, since afterwards the new route itself would count as a user.
    const bool first = !isGrabbed(nativeKey);
    m_routes.insert(identifier, Route{nativeKey, std::move(handler), m_nextOrder++});
    return first;
}

std::optional<HotkeyRouteTable::NativeKey> HotkeyRouteTable::remove(const QString& identifier) {
    const auto it = m_routes.constFind(identifier);
    if (it == m_routes.constEnd())
        return std::nullopt;
    // Copied out because erasing the route ends the iterator's validity.
    const NativeKey nativeKey = it->nativeKey;
    m_routes.erase(it);
    if (isGrabbed(nativeKey))
        return std::nullopt;
    return nativeKey;
}

bool HotkeyRouteTable::isGrabbed(NativeKey nativeKey) const {
    return std::any_of(m_routes.cbegin(), m_routes.cend(),
                       [nativeKey](const Route& route) { return route.nativeKey == nativeKey; });
}

QList<GlobalHotkey::PressHandler> HotkeyRouteTable::handlersFor(NativeKey nativeKey) const {
    QList<const Route*> matching;
    for (const Route& route : m_routes) {
        if (route.nativeKey == nativeKey)
            matching.append(&route);
    }
    // The map iterates by identifier, so registration order has to be restored from the order
    // numbers.
    std::sort(matching.begin(), matching.end(), [](const Route* a, const Route* b) { return a->order < b->order; });
    // Copies, so a caller can run them even if one changes the routes.
    QList<GlobalHotkey::PressHandler> handlers;
    for (const Route* route : matching)
        handlers.append(route->handler);
    return handlers;
}

QList<HotkeyRouteTable::NativeKey> HotkeyRouteTable::grabbedKeys() const {
    QList<NativeKey> keys;
    QSet<NativeKey> seen;
    for (const Route& route : m_routes) {
        if (!seen.contains(route.nativeKey)) {
            seen.insert(route.nativeKey);
            keys.append(route.nativeKey);
        }
    }
    return keys;
}
