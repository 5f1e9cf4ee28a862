/*
 * Draws the rows of the transform list from model roles and answers tooltip requests over the AI
 * badge. sizeHint and paint both branch on IsHeaderRole. A transform row is laid out from its
 * right edge inwards: category label, AI badge, pin, and then the name and description in the
 * width that is left. helpEvent has to find the badge without painting, so aiBadgeRect works out
 * the label width again by the same formula as paint; the two must change together.
 */
#include "ui/palette/palette_transform_delegate.h"

#include "ui/palette/palette_transform_list_model.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/ai_badge.h"
#include "ui/widgets/app_icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kSidePadding = 14;
constexpr int kGap = 8;

// Scales the alpha the colour already has instead of replacing it: an alpha of 0.5 with opacity
// 0.5 gives 0.25.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

PaletteTransformDelegate::PaletteTransformDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The heights are the model's constants, which entryOffset also uses to compute scroll positions.
// Another height here would make the list scroll to the wrong place.
QSize PaletteTransformDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool header = index.data(PaletteTransformListModel::IsHeaderRole).toBool();
    return QSize(option.rect.width(),
                 header ? PaletteTransformListModel::kHeaderHeight : PaletteTransformListModel::kRowHeight);
}

// Mirrors the first layout step of paint. For a row at 0,0 of 400 by 56 with a label 60 wide,
// right is 399 - 14 - 60 - 8 = 317, so the badge starts at x 304 and y 20.5 and is 13 by 13.
QRectF PaletteTransformDelegate::aiBadgeRect(const QRect& r, const QModelIndex& index) {
    const QFontMetrics smallMetrics(AppTheme::font(TextStyle::bodySmall));
    const QString category = index.data(PaletteTransformListModel::CategoryLabelRole).toString();
    const int categoryWidth = std::min(smallMetrics.horizontalAdvance(category), r.width() / 3);
    const int right = r.right() - kSidePadding - categoryWidth - kGap;
    return QRectF(right - 13, r.center().y() - 6.5, 13, 13);
}

bool PaletteTransformDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
    // aiBadgeRect returns a rectangle for rows without a badge as well, so IsAiRole is tested
    // first. The margin of 3 on each side makes the 13 by 13 badge a 19 by 19 target.
    if (event && event->type() == QEvent::ToolTip && index.data(PaletteTransformListModel::IsAiRole).toBool() &&
        aiBadgeRect(option.rect, index).adjusted(-3, -3, 3, 3).contains(event->pos())) {
        // Returning true after this keeps the base class from showing the row's own tooltip
        // instead.
        QToolTip::showText(event->globalPos(), AiBadge::toolTipText(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void PaletteTransformDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const ColorScheme theme = themeScheme(option.palette);
    const QColor muted = theme.color(SchemeRole::onSurfaceVariant);
    const QRect r = option.rect;
    // The view uses the same painter for other rows, so both ways out of this method must restore
    // it, or the pen, font and render hint would carry over.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (index.data(PaletteTransformListModel::IsHeaderRole).toBool()) {
        QFont font = AppTheme::font(TextStyle::labelSmall);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        painter->setFont(font);
        painter->setPen(muted);
        // Bottom alignment with 4 pixels to spare puts the heading close to the rows it
        // introduces.
        painter->drawText(r.adjusted(kSidePadding, 0, -kSidePadding, -4), Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString().toUpper());
        painter->restore();
        return;
    }

    // Taken from the model rather than from option.state, because the list's view runs without a
    // selection of its own.
    const bool selected = index.data(PaletteTransformListModel::IsSelectedRole).toBool();
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(theme.color(SchemeRole::primaryContainer), 0.5));
        painter->drawRoundedRect(QRectF(r).adjusted(6, 2, -6, -2), 8, 8);
    }

    // The free right edge, which moves left by the width of each drawn part plus a gap. In a row
    // 400 wide at x 0 with a 60 wide label it goes from 385 to 317, to 296 after a badge and to
    // 274 after a pin.
    int right = r.right() - kSidePadding;
    // Category label at the right end.
    const QFont small = AppTheme::font(TextStyle::bodySmall);
    const QFontMetrics smallMetrics(small);
    const QString category = index.data(PaletteTransformListModel::CategoryLabelRole).toString();
    // A long label gets at most a third of the row and is elided, which leaves room for the name.
    const int categoryWidth = std::min(smallMetrics.horizontalAdvance(category), r.width() / 3);
    painter->setFont(small);
    painter->setPen(muted);
    painter->drawText(QRect(right - categoryWidth, r.top(), categoryWidth, r.height()),
                      Qt::AlignRight | Qt::AlignVCenter,
                      smallMetrics.elidedText(category, Qt::ElideRight, categoryWidth));
    right -= categoryWidth + kGap;

    if (index.data(PaletteTransformListModel::IsAiRole).toBool()) {
        AiBadge::paint(*painter, aiBadgeRect(r, index), theme.color(SchemeRole::tertiary));
        right -= 13 + kGap;
    }
    if (index.data(PaletteTransformListModel::IsPinnedRole).toBool()) {
        const QRectF pin(right - 14, r.center().y() - 7, 14, 14);
        paintAppIcon(*painter, AppIcon::pin, pin, withOpacity(muted, 0.5));
        right -= 14 + kGap;
    }

    const int left = r.left() + kSidePadding;
    // Keeps the width from going negative in a very narrow row.
    const int textWidth = std::max(0, right - left);
    QFont nameFont = AppTheme::font(TextStyle::bodyLarge);
    nameFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    // Built after the weight is set, since semi-bold text is wider and would otherwise be elided
    // too late.
    const QFontMetrics nameMetrics(nameFont);
    const int nameHeight = nameMetrics.height();
    const int blockHeight = nameHeight + 2 + smallMetrics.height();
    // Centres both lines as one block: line heights of 20 and 16 make a block of 38, which starts
    // 9 below the top of a 56 high row.
    const int top = r.top() + (r.height() - blockHeight) / 2;
    painter->setFont(nameFont);
    painter->setPen(theme.color(SchemeRole::onSurface));
    painter->drawText(QRect(left, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(small);
    painter->setPen(muted);
    painter->drawText(QRect(left, top + nameHeight + 2, textWidth, smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(index.data(PaletteTransformListModel::DescriptionRole).toString(),
                                              Qt::ElideRight, textWidth));
    painter->restore();
}
