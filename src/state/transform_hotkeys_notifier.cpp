/*
 * Loads the hotkey list once from its stored text and then edits it by copy: a change takes the
 * current list, alters the copy and hands it to _persist(), which publishes it before storing.
 */
#include "state/transform_hotkeys_notifier.h"

#include "core/preferences/preference_store.h"

#include <algorithm>

// The base class is initialised before m_store, so the text is read through the parameter; the
// member is not bound yet.
TransformHotkeysNotifier::TransformHotkeysNotifier(PreferenceStore& store, QObject* parent)
    : StateNotifier<QList<TransformHotkey>>(
          transformHotkeysFromStoredText(store.getString(QString::fromLatin1(kTransformHotkeysKey))), parent),
      m_store(store) {}

std::optional<TransformHotkey> TransformHotkeysNotifier::assignmentFor(const QString& transformId) const {
    for (const TransformHotkey& hotkey : value()) {
        if (hotkey.transformId == transformId)
            return hotkey;
    }
    return std::nullopt;
}

void TransformHotkeysNotifier::setFor(const TransformHotkey& assignment) {
    QList<TransformHotkey> hotkeys = value();
    const auto existing = std::find_if(hotkeys.begin(), hotkeys.end(), [&](const TransformHotkey& hotkey) {
        return hotkey.transformId == assignment.transformId;
    });
    // Replacing in place keeps the order: in a list for A, B, C a new assignment for B stays
    // second, while one for D goes to the end.
    if (existing != hotkeys.end())
        *existing = assignment;
    else
        hotkeys.append(assignment);
    _persist(std::move(hotkeys));
}

void TransformHotkeysNotifier::remove(const QString& transformId) {
    QList<TransformHotkey> hotkeys = value();
    hotkeys.removeIf([&](const TransformHotkey& hotkey) { return hotkey.transformId == transformId; });
    _persist(std::move(hotkeys));
}

void TransformHotkeysNotifier::pruneUnknown(const QSet<QString>& knownTransformIds) {
    QList<TransformHotkey> hotkeys = value();
    const qsizetype dropped = hotkeys.removeIf(
        [&](const TransformHotkey& hotkey) { return !knownTransformIds.contains(hotkey.transformId); });
    if (dropped > 0)
        _persist(std::move(hotkeys));
}

void TransformHotkeysNotifier::_persist(QList<TransformHotkey> hotkeys) {
    // The text is made first because the next statement moves the list away.
    const QString text = transformHotkeysToStoredText(hotkeys);
    setValue(std::move(hotkeys));
    m_store.setString(QString::fromLatin1(kTransformHotkeysKey), text);
}
