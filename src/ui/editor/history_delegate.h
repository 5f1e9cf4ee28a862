#pragma once

#include <QStyledItemDelegate>

// Paints a history row: the transform's name (semi-bold) with the time at
// the right end, and under it "first line of input → first line of output",
// muted and elided; the current row on the primary container at 50 % opacity.
class HistoryDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HistoryDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
};
