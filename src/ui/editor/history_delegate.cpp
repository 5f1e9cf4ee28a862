/*
 * Draws history rows directly with the painter, without the base class's item drawing. Texts come
 * from HistoryListModel through its own roles, and colours from the palette in the style option.
 * paint() works from back to front: the selection or hover fill, the focus outline, then two lines
 * of text. The time is measured before the name is drawn, because the name gets only the width
 * left over.
 */
#include "ui/editor/history_delegate.h"

#include "ui/editor/history_list_model.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"

#include <QPainter>

namespace {

constexpr int kSidePadding = 12;
// Smallest space between the elided name and the time.
constexpr int kGap = 8;

} // namespace

HistoryDelegate::HistoryDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The height is the model's constant, so no text has to be measured to lay out the list.
QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), HistoryListModel::kRowHeight);
}

void HistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ColorScheme theme = themeScheme(option.palette);
    const QRect r = option.rect;
    // The view goes on using this painter after the row, so the changed pen, brush, font and
    // antialiasing are put back by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Selection wins when a row is both selected and hovered; hover alone gives a 5 % tint.
    if (selected || hovered) {
        QColor fill = selected ? theme.color(SchemeRole::primaryContainer) : theme.color(SchemeRole::onSurface);
        fill.setAlphaF(selected ? 0.5f : 0.05f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(r).adjusted(4, 2, -4, -2), 8, 8);
    }
    if ((option.state & QStyle::State_HasFocus) && selected) {
        painter->setPen(QPen(theme.color(SchemeRole::primary), 1));
        painter->setBrush(Qt::NoBrush);
        // Half a pixel further in than the fill: a one-pixel pen is centred on its path, so at 4.5
        // it covers exactly 4 to 5 and stays sharp under antialiasing.
        painter->drawRoundedRect(QRectF(r).adjusted(4.5, 2.5, -4.5, -2.5), 8, 8);
    }

    const QRect content = r.adjusted(kSidePadding, 8, -kSidePadding, -8);
    const int lineHeight = content.height() / 2;
    const QRect top(content.left(), content.top(), content.width(), lineHeight);
    // Takes the odd pixel left by the halving: a content height of 41 gives lines of 20 and 21.
    const QRect bottom(content.left(), content.top() + lineHeight, content.width(), content.height() - lineHeight);

    const QFont timeFont = AppTheme::font(TextStyle::bodySmall);
    const QString time = index.data(HistoryListModel::TimeTextRole).toString();
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    painter->setFont(timeFont);
    painter->setPen(theme.color(SchemeRole::onSurfaceVariant));
    painter->drawText(top, Qt::AlignRight | Qt::AlignVCenter, time);

    QFont nameFont = AppTheme::font(TextStyle::bodyMedium);
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(theme.color(SchemeRole::onSurface));
    const QRect nameBox = top.adjusted(0, 0, -(timeWidth + kGap), 0);
    painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(index.data(HistoryListModel::TransformNameRole).toString(),
                                                        Qt::ElideRight, nameBox.width()));

    // Isolated from the row's direction so a right-to-left input cannot flip the arrow.
    const QString preview = QChar(0x2066) + index.data(HistoryListModel::InputLineRole).toString() + QChar(0x2069) +
                            QStringLiteral("  →  ") + QChar(0x2066) +
                            index.data(HistoryListModel::OutputLineRole).toString() + QChar(0x2069);
    // Input, arrow and output are elided as one string, so a long input line can push the output
    // out of view.
    const QFont previewFont = AppTheme::font(TextStyle::bodySmall);
    painter->setFont(previewFont);
    painter->setPen(theme.color(SchemeRole::onSurfaceVariant));
    painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(previewFont).elidedText(preview, Qt::ElideRight, bottom.width()));
    painter->restore();
}
