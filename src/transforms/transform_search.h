#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QSet>
#include <QStringList>

// Transforms matching `query`, best first. The empty query returns the list
// unchanged; the query is not trimmed, only lower-cased.
QList<TransformDefinition> searchTransforms(const QList<TransformDefinition>& transforms, const QString& query);

// Fills each transform's lower-cased search keys (once per catalogue build).
void prepareForSearch(QList<TransformDefinition>& transforms);

// What the palette lists: pinned transforms first (only while no query is
// typed), then the whole filtered list.
struct PaletteTransforms {
    int pinnedCount = 0;
    QList<TransformDefinition> transforms;
};

// `pinnedIds` is the pinned set in insertion order.
PaletteTransforms paletteTransformsFor(const QList<TransformDefinition>& filtered, const QString& query,
                                       const QStringList& pinnedIds);
