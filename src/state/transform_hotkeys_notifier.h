#pragma once

#include "core/models/transform_hotkey.h"
#include "core/utils/state_notifier.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class PreferenceStore;

// The per-transform hotkey assignments, at
// most one per transform id, mirrored to "transform_hotkeys".
class TransformHotkeysNotifier final : public StateNotifier<QList<TransformHotkey>> {
    Q_OBJECT
public:
    // Reads "transform_hotkeys" once; a damaged list loads as empty (or with the
    // bad elements left out) and is only replaced on the next change.
    explicit TransformHotkeysNotifier(PreferenceStore& store, QObject* parent = nullptr);

    // The first assignment for `transformId`, or none.
    std::optional<TransformHotkey> assignmentFor(const QString& transformId) const;
    // Replaces the assignment of the same transform in place, or appends it.
    void setFor(const TransformHotkey& assignment);
    // Drops the assignment of `transformId`; writes even when there was none.
    void remove(const QString& transformId);
    // Keeps only assignments of known transforms; writes only when one was dropped.
    void pruneUnknown(const QSet<QString>& knownTransformIds);

private:
    void _persist(QList<TransformHotkey> hotkeys);

    PreferenceStore& m_store;
};
