/*
 * Draws group headers and transform rows for a list view and turns clicks on a row's pin area into
 * a signal. It keeps no state: each call asks the index's roles what kind of row it has and how it
 * should look. pinSlot is the single source for the pin's place, shared by painting, click
 * handling and tooltips, so the three cannot drift apart. pinToggled carries just the transform's
 * id; the delegate does not change the pinned state itself, and the row looks different once the
 * model reports it.
 */
#include "ui/editor/navigator_delegate.h"

#include "ui/editor/navigator_list_model.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/ai_badge.h"
#include "ui/widgets/app_icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kSidePadding = 12;
constexpr int kGap = 6;

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void paintHighlight(QPainter& painter, const ColorScheme& theme, const QRect& r) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(theme.color(SchemeRole::primaryContainer), 0.4));
    // The inset of 1 at the top and bottom keeps the tints of two adjoining rows 2 pixels apart.
    painter.drawRoundedRect(QRectF(r).adjusted(4, 1, -4, -1), 8, 8);
}

} // namespace

NavigatorDelegate::NavigatorDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize NavigatorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool header = index.data(NavigatorListModel::IsHeaderRole).toBool();
    return QSize(option.rect.width(), header ? NavigatorListModel::kHeaderHeight : NavigatorListModel::kRowHeight);
}

QRect NavigatorDelegate::pinSlot(const QRect& row) {
    // QRect::right() is the last pixel inside the row. For a row starting at 0 and 300 wide it is
    // 299, so the slot starts at 299 - 6 - 32 = 261 and ends at 292. It takes the full row height,
    // which makes the clickable area larger than the icon.
    return QRect(row.right() - kSidePadding / 2 - kPinSlotWidth, row.top(), kPinSlotWidth, row.height());
}

QString NavigatorDelegate::pinToolTip(bool pinned) {
    return pinned ? tr("Unpin") : tr("Pin");
}

// The painter is shared with the view and the other rows, so the pens, fonts and render hint set
// here must be undone. The base class does not paint, so the highlight comes from the model's role
// and not from the view's selection.
void NavigatorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(NavigatorListModel::IsHeaderRole).toBool())
        _paintHeader(*painter, option, index);
    else
        _paintTransform(*painter, option, index);
    painter->restore();
}

void NavigatorDelegate::_paintHeader(QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const ColorScheme theme = themeScheme(option.palette);
    const QColor muted = theme.color(SchemeRole::onSurfaceVariant);
    const QRect r = option.rect;
    if (index.data(NavigatorListModel::IsHighlightedRole).toBool())
        paintHighlight(painter, theme, r);

    // left moves past each icon that is drawn, so a missing one leaves no hole. In a row starting
    // at 0 the chevron is at 12 and the next item at 34; with a pin there, what follows starts at
    // 54.
    int left = r.left() + kSidePadding;
    const double cy = r.center().y() + 0.5;
    const bool expanded = index.data(NavigatorListModel::IsExpandedRole).toBool();
    paintAppIcon(painter, expanded ? AppIcon::chevronDown : AppIcon::chevronRight, QRectF(left, cy - 8, 16, 16), muted);
    left += 16 + kGap;
    if (index.data(NavigatorListModel::IsPinnedGroupRole).toBool()) {
        paintAppIcon(painter, AppIcon::pin, QRectF(left, cy - 7, 14, 14), theme.color(SchemeRole::primary));
        left += 14 + kGap;
    }
    if (index.data(NavigatorListModel::IsAiRole).toBool()) {
        AiBadge::paint(painter, QRectF(left, cy - 7, 14, 14), theme.color(SchemeRole::tertiary));
        left += 14 + kGap;
    }

    const QFont small = AppTheme::font(TextStyle::bodySmall);
    const QFontMetrics smallMetrics(small);
    const QString count = QString::number(index.data(NavigatorListModel::CountRole).toInt());
    // The count is measured first and keeps its full width; the label gets what remains. With
    // right at 287, a count 14 wide and left at 34, that is 287 - 14 - 6 - 34 = 233 pixels.
    const int countWidth = smallMetrics.horizontalAdvance(count);
    const int right = r.right() - kSidePadding;
    painter.setFont(small);
    painter.setPen(muted);
    painter.drawText(QRect(right - countWidth, r.top(), countWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                     count);

    QFont labelFont = AppTheme::font(TextStyle::labelLarge);
    labelFont.setWeight(QFont::Bold);
    const QFontMetrics labelMetrics(labelFont);
    // In a very narrow view the difference goes below zero, hence the floor.
    const int labelWidth = std::max(0, right - countWidth - kGap - left);
    painter.setFont(labelFont);
    painter.setPen(theme.color(SchemeRole::primary));
    painter.drawText(QRect(left, r.top(), labelWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, labelWidth));
}

void NavigatorDelegate::_paintTransform(QPainter& painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const ColorScheme theme = themeScheme(option.palette);
    const QColor muted = theme.color(SchemeRole::onSurfaceVariant);
    const QRect r = option.rect;
    const bool highlighted = index.data(NavigatorListModel::IsHighlightedRole).toBool();
    if (highlighted)
        paintHighlight(painter, theme, r);

    const QRect slot = pinSlot(r);
    const bool pinned = index.data(NavigatorListModel::IsPinnedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (pinned || hovered) {
        // center() gives a whole pixel, so 8.5 rather than 9 centres the 18 pixel icon on that
        // pixel's middle: with 276 it runs from 267.5 to 285.5, around 276.5.
        const QRectF icon(slot.center().x() - 8.5, slot.center().y() - 8.5, 18, 18);
        if (pinned)
            paintAppIcon(painter, AppIcon::pin, icon, theme.color(SchemeRole::primary));
        else
            paintAppIcon(painter, AppIcon::pinOutline, icon, muted);
    }

    const int left = r.left() + kSidePadding + 8;
    // The text ends before the slot even when no pin is drawn, so it is not elided anew when the
    // pointer enters the row. In a row 300 wide the text runs from 20 to 255, which is 235 pixels.
    const int right = slot.left() - kGap;
    const int textWidth = std::max(0, right - left);
    QFont nameFont = AppTheme::font(TextStyle::bodyMedium);
    // Set before the metrics are made, because the heavier weight is wider and the elision has to
    // measure what is drawn.
    nameFont.setWeight(highlighted ? QFont::DemiBold : QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    const QFont small = AppTheme::font(TextStyle::bodySmall);
    const QFontMetrics smallMetrics(small);
    const int nameHeight = nameMetrics.height();
    const int blockHeight = nameHeight + 2 + smallMetrics.height();
    const int top = r.top() + (r.height() - blockHeight) / 2;

    const bool isAi = index.data(NavigatorListModel::IsAiRole).toBool();
    // Reserved before the name is elided, so that a long name still leaves space for the badge: of
    // 235 pixels the name may use 216.
    const int badgeRoom = isAi ? 13 + kGap : 0;
    const QString name = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                std::max(0, textWidth - badgeRoom));
    painter.setFont(nameFont);
    painter.setPen(theme.color(SchemeRole::onSurface));
    painter.drawText(QRect(left, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (isAi) {
        // Measures the elided name, so the badge follows the visible text directly.
        const int nameWidth = nameMetrics.horizontalAdvance(name);
        AiBadge::paint(painter, QRectF(left + nameWidth + kGap, top + (nameHeight - 13) / 2.0, 13, 13),
                       theme.color(SchemeRole::tertiary));
    }
    painter.setFont(small);
    painter.setPen(muted);
    painter.drawText(
        QRect(left, top + nameHeight + 2, textWidth, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        smallMetrics.elidedText(index.data(NavigatorListModel::DescriptionRole).toString(), Qt::ElideRight, textWidth));
}

bool NavigatorDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // Headers have no pin slot, so their mouse events go to the base class wherever they land.
    if ((press || release) && !index.data(NavigatorListModel::IsHeaderRole).toBool()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && pinSlot(option.rect).contains(mouse->position().toPoint())) {
            // The signal waits for the release, so one click toggles once. The press and the
            // double click are just reported as handled, which keeps them from the base class.
            if (release)
                Q_EMIT pinToggled(index.data(NavigatorListModel::TransformIdRole).toString());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool NavigatorDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    // The null test comes first because the type is read from the event. The base class deals with
    // what is turned away here.
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (index.data(NavigatorListModel::IsHeaderRole).toBool()) {
        // An AI header shows the badge's text wherever the pointer is on the row, not just over
        // the badge.
        if (index.data(NavigatorListModel::IsAiRole).toBool()) {
            QToolTip::showText(event->globalPos(), AiBadge::toolTipText(), view);
            return true;
        }
        // Removes a tooltip left over from another row, which could otherwise stay visible over
        // this header.
        QToolTip::hideText();
        return true;
    }
    if (pinSlot(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), pinToolTip(index.data(NavigatorListModel::IsPinnedRole).toBool()), view);
        return true;
    }
    // Outside the pin slot the base class shows the tooltip that the model supplies for the row,
    // if it has one.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
