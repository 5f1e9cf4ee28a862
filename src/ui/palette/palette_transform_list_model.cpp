/*
 * Presents a flat list of transforms as rows, adding two headers once there is at least one pin.
 * m_list is a copy of the holder's value whose first pinnedCount entries are the pinned ones, and
 * _reload replaces it inside a model reset. Selection and clicks use indexes into that list, while
 * views use rows; _transformIndexOfRow and rowForTransformIndex convert between them. entryOffset
 * expresses the same layout in pixels, so all three must change together.
 */
#include "ui/palette/palette_transform_list_model.h"

#include "state/all_transforms_notifier.h"

#include "state/expanded_groups_notifier.h"

#include "state/filtered_transforms_notifier.h"

#include "state/palette_transforms_notifier.h"

#include "state/persisted_id_set_notifier.h"

#include "state/pinned_transforms_notifier.h"

#include "state/search_query_notifier.h"

#include "state/selected_transform_id_notifier.h"

#include <QSize>

PaletteTransformListModel::PaletteTransformListModel(PaletteTransformsNotifier& transforms, QObject* parent)
    : QAbstractListModel(parent), m_holder(transforms), m_list(transforms.value()) {
    connect(&m_holder, &StateNotifierBase::changed, this, &PaletteTransformListModel::_reload);
}

// Views drop their old indexes on the reset, so the list may change length only between the two
// calls. m_selected is kept and can end up past the end of the new list.
void PaletteTransformListModel::_reload() {
    beginResetModel();
    m_list = m_holder.value();
    endResetModel();
}

int PaletteTransformListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    const int n = int(m_list.transforms.size());
    // With 2 pins among 10 transforms the list holds 12 entries, which makes 14 rows.
    return _hasHeaders() ? n + 2 : n; // the list already repeats the pinned transforms
}

// With 2 pins, rows 0 and 3 are headers, rows 1 and 2 give indexes 0 and 1, and row 4 gives 2 + (4
// - 2 - 2) = 2.
int PaletteTransformListModel::_transformIndexOfRow(int row) const {
    if (!_hasHeaders())
        return row;
    const int pinned = m_list.pinnedCount;
    if (row == 0 || row == pinned + 1)
        return -1;
    if (row <= pinned)
        return row - 1;                 // pinned entries
    return pinned + (row - pinned - 2); // the full list starts after the second header
}

int PaletteTransformListModel::rowForTransformIndex(int i) const {
    if (i < 0 || i >= m_list.transforms.size())
        return -1;
    if (!_hasHeaders())
        return i;
    // One header lies above a pinned entry and two above the others: with 2 pins, index 1 is row 2
    // and index 2 is row 4.
    return i < m_list.pinnedCount ? i + 1 : i + 2;
}

// With 2 pins, index 2 starts at 30 + 2 * 56 + 30 = 172.
int PaletteTransformListModel::entryOffset(int i, int pinnedCount) {
    if (pinnedCount < 1)
        return i * kRowHeight;
    if (i < pinnedCount)
        return kHeaderHeight + i * kRowHeight;
    return kHeaderHeight + pinnedCount * kRowHeight + kHeaderHeight + (i - pinnedCount) * kRowHeight;
}

QVariant PaletteTransformListModel::data(const QModelIndex& index, int role) const {
    // Also rejects rows beyond rowCount, which keeps the list access below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int i = _transformIndexOfRow(index.row());
    if (i < 0) {
        const QString text = index.row() == 0 ? tr("Pinned") : tr("All transforms");
        switch (role) {
        case Qt::DisplayRole:
            return text;
        case Qt::AccessibleTextRole:
            return text;
        case IsHeaderRole:
            return true;
        case TransformIndexRole:
            // Must be given explicitly: an empty variant would convert to 0 and pass for the first
            // transform.
            return -1;
        case Qt::SizeHintRole:
            return QSize(0, kHeaderHeight);
        default:
            return {};
        }
    }
    const TransformDefinition& t = m_list.transforms[i];
    switch (role) {
    case Qt::DisplayRole:
        return t.name;
    case Qt::AccessibleTextRole:
        return t.name;
    case Qt::AccessibleDescriptionRole:
        return t.description;
    case Qt::ToolTipRole:
        return t.description;
    case IsHeaderRole:
        return false;
    case TransformIndexRole:
        return i;
    case DescriptionRole:
        return t.description;
    case CategoryLabelRole:
        return transformCategoryLabel(t.category);
    case IsAiRole:
        return t.isAi;
    case IsPinnedRole:
        // True only for the upper block; the same transform repeated in the full list doesn't show
        // a pin.
        return _hasHeaders() && index.row() <= m_list.pinnedCount;
    case IsSelectedRole:
        // Compares positions, not ids, so of a pinned transform and its repeat only one is marked.
        return i == m_selected;
    case TransformIdRole:
        return t.id;
    case Qt::SizeHintRole:
        return QSize(0, kRowHeight);
    default:
        return {};
    }
}

Qt::ItemFlags PaletteTransformListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows never take the keyboard focus; keys stay with the palette.
    return _transformIndexOfRow(index.row()) < 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void PaletteTransformListModel::setSelectedIndex(int transformIndex) {
    if (transformIndex == m_selected)
        return;
    // Looked up before m_selected is overwritten, so that the old row is repainted too. An index
    // out of range gives -1 and is skipped below.
    const int oldRow = rowForTransformIndex(m_selected);
    m_selected = transformIndex;
    const int newRow = rowForTransformIndex(m_selected);
    for (int row : {oldRow, newRow})
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {IsSelectedRole});
}
