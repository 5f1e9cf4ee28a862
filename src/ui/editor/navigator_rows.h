#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One row of the full window's transform navigator: a group header or a
// transform.
struct NavRow {
    // The group key of the pinned group (the stored expanded-groups set uses
    // the category keys for the others).
    static inline const QString kPinnedGroupKey = QStringLiteral("pinned");

    // Header rows: the group's key, whether it is unfolded, its label, whether
    // it is the pinned group (drawn with a pin), whether it is an AI group,
    // and how many transforms it holds (unfolded or not).
    QString groupKey;
    bool isExpanded = false;
    QString label;
    bool isPinnedGroup = false;
    bool isAi = false;
    int count = 0;
    // Transform rows: the transform.
    std::optional<TransformDefinition> transform;

    bool isHeader() const { return !transform.has_value(); }
};

// The navigator's rows. While searching, the filtered transforms in their
// ranking order, without groups. Otherwise the "Pinned" group (when anything
// is pinned) and every non-empty category in the fixed order, each followed
// by its transforms when unfolded; a pinned transform is listed both under
// "Pinned" and under its own category.
QList<NavRow> computeNavRows(const QList<TransformDefinition>& filtered, bool searching, const QStringList& expanded,
                             const QStringList& pinned);
