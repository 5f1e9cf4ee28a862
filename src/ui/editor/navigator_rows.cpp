/*
 * Flattens the filtered transforms into the header and transform rows that the navigator shows.
 * Groups are rebuilt on each call by scanning the filtered list, so the order within a group is
 * the order of that list. The rows hold copies of the definitions and stay valid after the
 * arguments are gone.
 */
#include "ui/editor/navigator_rows.h"

#include "core/models/transform_category.h"

#include <QCoreApplication>
#include <QSet>

namespace {

NavRow transformRow(const TransformDefinition& definition) {
    NavRow row;
    row.transform = definition;
    return row;
}

} // namespace

QList<NavRow> computeNavRows(const QList<TransformDefinition>& filtered, bool searching, const QStringList& expanded,
                             const QStringList& pinned) {
    QList<NavRow> rows;
    if (searching) {
        rows.reserve(filtered.size());
        for (const TransformDefinition& definition : filtered)
            rows.append(transformRow(definition));
        return rows;
    }
    const QSet<QString> expandedSet(expanded.begin(), expanded.end());
    const QSet<QString> pinnedSet(pinned.begin(), pinned.end());

    // The pointers refer to elements of filtered, which outlives this call, and spare a copy for
    // groups that turn out to be folded.
    QList<const TransformDefinition*> pinnedList;
    for (const TransformDefinition& definition : filtered) {
        // Scanning filtered rather than pinned means the order of pinning plays no part, and a
        // pinned id that is absent from filtered is neither listed nor counted.
        if (pinnedSet.contains(definition.id))
            pinnedList.append(&definition);
    }
    if (!pinnedList.isEmpty()) {
        NavRow header;
        header.groupKey = NavRow::kPinnedGroupKey;
        header.label = QCoreApplication::translate("NavigatorRows", "Pinned");
        header.isPinnedGroup = true;
        // The count does not depend on folding: three pinned transforms give one row with count 3
        // when folded, and four rows when unfolded.
        header.count = int(pinnedList.size());
        header.isExpanded = expandedSet.contains(header.groupKey);
        rows.append(header);
        if (header.isExpanded) {
            for (const TransformDefinition* definition : pinnedList)
                rows.append(transformRow(*definition));
        }
    }

    for (TransformCategory category : kAllTransformCategories) {
        QList<const TransformDefinition*> members;
        for (const TransformDefinition& definition : filtered) {
            if (definition.category == category)
                members.append(&definition);
        }
        // An empty category gets no header at all.
        if (members.isEmpty())
            continue;
        NavRow header;
        header.groupKey = transformCategoryKey(category);
        header.label = transformCategoryLabel(category);
        header.isAi = transformCategoryIsAi(category);
        header.count = int(members.size());
        header.isExpanded = expandedSet.contains(header.groupKey);
        rows.append(header);
        if (header.isExpanded) {
            for (const TransformDefinition* definition : members)
                rows.append(transformRow(*definition));
        }
    }
    return rows;
}
