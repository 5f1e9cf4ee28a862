/*
 * Holds the parts of the hotkey facility that make no native call: a backend that refuses, the
 * table of registrations, and the mapping of a chord to Windows codes. The table only keeps the
 * books. Its caller grabs a key when add answers true, releases it when remove answers a key, and
 * runs what handlersFor lists on a press.
 */
#include "services/platform/global_hotkey.h"

#include <QSet>
#include <algorithm>

QCoro::Task<Result<std::monostate>> NoGlobalHotkey::registerHotkey(HotkeyChord, PressHandler) {
    co_return Result<std::monostate>::failure(
        QStringLiteral("global hotkeys are not available on this display"));
}

QCoro::Task<> NoGlobalHotkey::unregisterHotkey(HotkeyChord) {
    co_return;
}

bool HotkeyRouteTable::add(const QString& identifier, NativeKey nativeKey, GlobalHotkey::PressHandler handler) {
    // Asked before the insert, since afterwards the new route itself would make the key count as
    // grabbed.
    const bool first = !isGrabbed(nativeKey);
    // The insert overwrites an entry with the same identifier, so adding one twice would lose its
    // old native key without telling the caller to release that grab.
    m_routes.insert(identifier, Route{nativeKey, std::move(handler), m_nextOrder++});
    return first;
}

std::optional<HotkeyRouteTable::NativeKey> HotkeyRouteTable::remove(const QString& identifier) {
    const auto it = m_routes.constFind(identifier);
    if (it == m_routes.constEnd())
        return std::nullopt;
    const NativeKey nativeKey = it->nativeKey;
    m_routes.erase(it);
    // With two identifiers on one key, removing the first answers none and removing the second
    // answers the key.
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
    // The map iterates by identifier, so the registration order has to be restored from the
    // counter. The handlers are then copied out, which keeps the answer valid even if running one
    // of them changes the table.
    std::sort(matching.begin(), matching.end(), [](const Route* a, const Route* b) { return a->order < b->order; });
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

Result<WindowsHotkeyCode> windowsHotkeyCodeFor(const HotkeyChord& chord) {
    const KeyInfo* info = chord.key.info();
    if (!info)
        return Result<WindowsHotkeyCode>::failure(QString::fromLatin1(kInvalidKeyboardKeyMessage));
    if (info->windowsVirtualKey == 0) {
        return Result<WindowsHotkeyCode>::failure(QStringLiteral("the key %1 cannot be used in a global hotkey on Windows")
                                                      .arg(QString::fromUtf8(info->displayName)));
    }
    WindowsHotkeyCode code;
    code.virtualKey = info->windowsVirtualKey;
    code.modifiers = kWindowsModNoRepeat;
    // A chord without a modifier list counts as having none, which leaves the flags at 0x4000.
    for (HotkeyModifier modifier : chord.modifiers.value_or(QList<HotkeyModifier>())) {
        const quint32 flag = windowsModifierFlag(modifier);
        if (flag == 0) {
            return Result<WindowsHotkeyCode>::failure(
                QStringLiteral("the modifier %1 cannot be part of a global hotkey on Windows")
                    .arg(hotkeyModifierDisplayName(modifier)));
        }
        code.modifiers |= flag;
    }
    return Result<WindowsHotkeyCode>::success(code);
}
