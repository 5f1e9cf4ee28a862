#pragma once

#include "transforms/transform_search.h"

#include <QAbstractListModel>

class PaletteTransformsNotifier;

// The palette's transform list as rows: with pins, a "Pinned" header, the
// pinned transforms, an "All transforms" header and the full list (which
// repeats the pinned ones); without pins, just the transforms. Headers are 30
// high and transform rows 56. Reset whenever the holder changes; the
// selected row is marked through IsSelectedRole.
class PaletteTransformListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        TransformIndexRole, // index into the palette list; -1 for headers
        DescriptionRole,
        CategoryLabelRole,
        IsAiRole,
        IsPinnedRole,
        IsSelectedRole,
        TransformIdRole,
    };

    static constexpr int kHeaderHeight = 30;
    static constexpr int kRowHeight = 56;

    explicit PaletteTransformListModel(PaletteTransformsNotifier& transforms, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setSelectedIndex(int transformIndex);
    int selectedIndex() const { return m_selected; }
    int pinnedCount() const { return m_list.pinnedCount; }
    int transformCount() const { return int(m_list.transforms.size()); }

    // The model row of palette-list index `transformIndex` (-1 when out of range).
    int rowForTransformIndex(int transformIndex) const;
    // Where the row of palette-list index `i` starts, from the top of the list.
    static int entryOffset(int i, int pinnedCount);

private:
    void _reload();
    bool _hasHeaders() const { return m_list.pinnedCount >= 1; }
    // -1 for a header row.
    int _transformIndexOfRow(int row) const;

    PaletteTransformsNotifier& m_holder;
    PaletteTransforms m_list;
    int m_selected = 0;
};
