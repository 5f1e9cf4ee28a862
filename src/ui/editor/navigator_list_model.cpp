/*
 * Exposes the controller's navigator rows to a Qt item view without holding a copy: the row count,
 * every role and the highlight are read from the controller at the moment of the call. A change of
 * rows resets the whole model, while a change of highlight only announces two roles again across
 * the existing rows.
 */
#include "ui/editor/navigator_list_model.h"

#include "ui/editor/full_window_controller.h"

NavigatorListModel::NavigatorListModel(FullWindowController& controller, QObject* parent)
    : QAbstractListModel(parent), m_controller(controller) {
    connect(&m_controller, &FullWindowController::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_controller, &FullWindowController::highlightChanged, this, &NavigatorListModel::_onHighlightChanged);
}

int NavigatorListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_controller.rows().size());
}

Qt::ItemFlags NavigatorListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemIsSelectable is left out because the highlight comes from the controller through
    // IsHighlightedRole, not from a view selection.
    return Qt::ItemIsEnabled;
}

void NavigatorListModel::_onHighlightChanged() {
    // With no rows the last index would be index(-1), which is invalid and must not go out in
    // dataChanged.
    if (rowCount() == 0)
        return;
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {IsHighlightedRole, IsPinnedRole});
}

QVariant NavigatorListModel::data(const QModelIndex& index, int role) const {
    // The row lookup below has no bounds check of its own, so a stale or foreign index has to stop
    // here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NavRow& row = m_controller.rows()[index.row()];
    // A header holds no transform, so each case tests this flag before it dereferences
    // row.transform.
    const bool header = row.isHeader();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return header ? row.label : row.transform->name;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return header ? QVariant() : QVariant(row.transform->description);
    case IsHeaderRole:
        return header;
    case GroupKeyRole:
        return row.groupKey;
    case IsExpandedRole:
        return row.isExpanded;
    case IsPinnedGroupRole:
        return row.isPinnedGroup;
    case IsAiRole:
        return header ? row.isAi : row.transform->isAi;
    case CountRole:
        return row.count;
    case TransformIdRole:
        return header ? QString() : row.transform->id;
    case DescriptionRole:
        return header ? QString() : row.transform->description;
    case IsPinnedRole:
        return !header && m_controller.isPinned(row.transform->id);
    case IsHighlightedRole:
        return m_controller.isRowHighlighted(index.row());
    default:
        return {};
    }
}
