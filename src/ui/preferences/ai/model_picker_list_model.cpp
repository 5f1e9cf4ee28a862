/*
 * Presents the picker controller's rows as a flat Qt item model and paints each of them. The model
 * keeps no copy: the row count and every role are read from the controller on demand, and the
 * controller's change signal becomes a full model reset. The delegate never touches the
 * controller; it gets its text and flags through the model's roles. Its size hint and its painting
 * share the same margins and line spacing, so the two have to be changed together.
 */
#include "ui/preferences/ai/model_picker_list_model.h"

#include "ui/preferences/ai/model_picker_controller.h"
#include "ui/widgets/app_icons.h"

#include <QApplication>
#include <QPainter>

ModelPickerListModel::ModelPickerListModel(ModelPickerController& controller, QObject* parent)
    : QAbstractListModel(parent), m_controller(controller) {
    // The rows have already been replaced when this runs, so no finer insert or remove could be
    // described. The reset makes views drop their old indexes and ask again; it also clears the
    // view's selection and current index.
    connect(&m_controller, &ModelPickerController::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int ModelPickerListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has rows only under the invisible root; a valid parent is itself a row and has
    // no children.
    return parent.isValid() ? 0 : int(m_controller.rows().size());
}

QVariant ModelPickerListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that are invalid, out of range or from another model, so the at() below
    // stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ModelPickerController::Row& row = m_controller.rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    // Reads the visual extras aloud as one phrase and skips empty parts: subtitle "abc", no price,
    // current row gives "abc, current model".
    case Qt::AccessibleDescriptionRole: {
        QStringList parts;
        if (!row.subtitle.isEmpty())
            parts << row.subtitle;
        if (!row.price.isEmpty())
            parts << row.price;
        if (row.current)
            parts << tr("current model");
        return parts.join(QStringLiteral(", "));
    }
    case Qt::ToolTipRole:
        return row.subtitle.isEmpty() ? row.title : row.subtitle;
    case IdRole:
        return row.id;
    case SubtitleRole:
        return row.subtitle;
    case PriceRole:
        return row.price;
    case CurrentRole:
        return row.current;
    case CustomRole:
        return row.kind == ModelPickerController::Row::Kind::custom;
    default:
        return {};
    }
}

void ModelPickerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QPalette& pal = option.palette;
    const bool current = index.data(ModelPickerListModel::CurrentRole).toBool();
    const bool custom = index.data(ModelPickerListModel::CustomRole).toBool();
    const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(2, 1, -2, -1);
    if (current || highlighted) {
        QColor fill = pal.color(QPalette::Highlight);
        // The current row keeps its stronger tint even while hovered or selected, so the current
        // model stays recognisable.
        fill.setAlphaF(current ? 0.22 : 0.10);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(box, 6, 6);
    }
    // What is left of this rectangle shrinks as each piece is placed: icon at the left, then check
    // mark and price at the right. The order matters, because the price sits beside the check mark
    // and the texts are elided to the remaining width.
    QRect content = option.rect.adjusted(12, 6, -12, -6);
    if (custom) {
        const QIcon icon = appIcon(AppIcon::edit, pal.color(QPalette::Link), 18);
        icon.paint(painter, QRect(content.left(), content.center().y() - 9, 18, 18));
        content.setLeft(content.left() + 28);
    }
    if (current) {
        const QIcon check = appIcon(AppIcon::check, pal.color(QPalette::Link), 18);
        check.paint(painter, QRect(content.right() - 18, content.center().y() - 9, 18, 18));
        content.setRight(content.right() - 26);
    }
    QFont nameFont = option.font;
    QFont smallFont = option.font;
    smallFont.setPixelSize(12);
    const QString price = index.data(ModelPickerListModel::PriceRole).toString();
    if (!price.isEmpty()) {
        painter->setFont(smallFont);
        painter->setPen(pal.color(QPalette::PlaceholderText));
        // A price measuring 60 pixels gets a box of 64, and the content then loses 74 with the
        // gap.
        const int width = QFontMetrics(smallFont).horizontalAdvance(price) + 4;
        painter->drawText(QRect(content.right() - width, content.top(), width, content.height()),
                          Qt::AlignRight | Qt::AlignVCenter, price);
        content.setRight(content.right() - width - 10);
    }
    const QString subtitle = index.data(ModelPickerListModel::SubtitleRole).toString();
    const QFontMetrics nameMetrics(nameFont);
    const int nameHeight = nameMetrics.height();
    const int smallHeight = QFontMetrics(smallFont).height();
    // One or two lines are centred as a block: heights of 17 and 15 give 17 + 2 + 15 = 34, so the
    // name starts 17 above the centre.
    const int total = subtitle.isEmpty() ? nameHeight : nameHeight + 2 + smallHeight;
    int y = content.center().y() - total / 2;
    painter->setFont(nameFont);
    painter->setPen(pal.color(QPalette::Text));
    painter->drawText(QRect(content.left(), y, content.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, content.width()));
    if (!subtitle.isEmpty()) {
        y += nameHeight + 2;
        painter->setFont(smallFont);
        painter->setPen(pal.color(QPalette::PlaceholderText));
        // Elided in the middle, so both the start and the end of a long subtitle stay readable.
        painter->drawText(QRect(content.left(), y, content.width(), smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(smallFont).elidedText(subtitle, Qt::ElideMiddle, content.width()));
    }
    painter->restore();
}

QSize ModelPickerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool twoLines = !index.data(ModelPickerListModel::SubtitleRole).toString().isEmpty();
    // The 14 covers the 6 pixel margins above and below plus 2 spare; the 18 makes room for the
    // gap and the small second line. A font height of 17 gives 31 or 49.
    const int height = QFontMetrics(option.font).height() + (twoLines ? 18 : 0) + 14;
    return QSize(200, height);
}
