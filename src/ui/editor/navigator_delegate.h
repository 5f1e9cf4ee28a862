#pragma once

#include <QStyledItemDelegate>

// Paints the navigator's rows. A group header: a chevron (down when open),
// the pin for the pinned group, the AI badge for AI groups, the label in bold
// primary, and the count at the right end. A transform row: its name (with
// the AI badge for AI transforms) over its description, and a pin button in
// a slot always kept free at the right, shown when pinned or hovered. The
// highlighted row is tinted with the primary container at 40 % opacity. A
// click on the pin slot toggles the pin and is not a click on the row.
class NavigatorDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kPinSlotWidth = 32;

    explicit NavigatorDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The pin button's slot within a transform row.
    static QRect pinSlot(const QRect& row);
    // The pin button's tooltip for a row pinned or not.
    static QString pinToolTip(bool pinned);

Q_SIGNALS:
    void pinToggled(const QString& transformId);

private:
    void _paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void _paintTransform(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
