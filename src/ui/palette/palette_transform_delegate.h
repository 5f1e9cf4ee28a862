#pragma once

#include <QStyledItemDelegate>

// Paints the palette's rows: headers (upper-cased, small, muted) and
// transform rows with name over description, a pin for pinned rows, the AI
// badge for AI transforms and the category label at the right end; the
// selected row on the primary container at 50 % opacity.
class PaletteTransformDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PaletteTransformDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Over the AI badge the tooltip explains it; elsewhere the row's own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Where the AI badge of an AI row sits within `row`.
    static QRectF aiBadgeRect(const QRect& row, const QModelIndex& index);

private:
};
