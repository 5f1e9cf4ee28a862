#pragma once

#include <QAbstractListModel>

class FullWindowController;

// The full window's navigator rows as a list: group headers and transform
// rows, exactly as the controller computed them. Reset when the rows change;
// the highlight (cursor or selected transform) and pins update in place.
class NavigatorListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        GroupKeyRole,
        IsExpandedRole,
        IsPinnedGroupRole,
        IsAiRole,
        CountRole,
        TransformIdRole,
        DescriptionRole,
        IsPinnedRole,
        IsHighlightedRole,
    };

    static constexpr int kHeaderHeight = 36;
    static constexpr int kRowHeight = 52;

    explicit NavigatorListModel(FullWindowController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void _onHighlightChanged();

    FullWindowController& m_controller;
};
