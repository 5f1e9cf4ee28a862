#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class ModelPickerController;

// The picker's rows (the custom "Use "…"" row, then the matching models) as
// an item model; it follows the controller and resets with it.
class ModelPickerListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubtitleRole,
        PriceRole,
        CurrentRole,
        CustomRole,
    };

    explicit ModelPickerListModel(ModelPickerController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ModelPickerController& m_controller;
};

// Draws one row: name on top, identifier (or "Custom model id") below in the
// muted colour, the price label and a check mark for the current model at the end.
class ModelPickerDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
