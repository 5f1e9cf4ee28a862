/*
 * Paints one tier menu entry by hand and reports a left click on it. The width is measured from
 * the texts at construction and after each changed row, while painting walks the same paddings and
 * gaps from left to right, so both must be changed together. The highlight is not stored: each
 * paint works it out from the pointer and the parent menu's active action.
 */
#include "ui/editor/tier_menu_row_widget.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 10;
constexpr int kCheckSlot = 22;
constexpr int kGap = 16;

QFont titleFont(bool active) {
    QFont font = AppTheme::font(TextStyle::bodyMedium);
    font.setWeight(active ? QFont::DemiBold : QFont::Normal);
    return font;
}

QFont detailFont(bool monospace) {
    return monospace ? AppTheme::monospaceFont(11) : AppTheme::font(TextStyle::bodySmall);
}

} // namespace

TierMenuRowWidget::TierMenuRowWidget(TierMenuRow row, bool detailIsModel, QWidget* parent)
    : QWidget(parent), m_row(std::move(row)), m_detailIsModel(detailIsModel) {
    setObjectName(QStringLiteral("tierMenuRow"));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAccessibleName(tier_selector::accessibleText(m_row));
    setMaximumWidth(kMaxWidth);
    // The menu sizes widget entries from their minimum, so ask for the whole line.
    setMinimumWidth(sizeHint().width());
    setToolTip(m_row.detail);
}

// Keeps m_detailIsModel as constructed, so a widget must stay with the same kind of entry. The
// comparison covers the flags too, so a row that only becomes active is still repainted.
void TierMenuRowWidget::setRow(const TierMenuRow& row) {
    if (row == m_row)
        return;
    m_row = row;
    setAccessibleName(tier_selector::accessibleText(m_row));
    setToolTip(m_row.detail);
    setMinimumWidth(sizeHint().width());
    updateGeometry();
    update();
}

QSize TierMenuRowWidget::sizeHint() const {
    // Measured semi-bold even for an inactive row, so the width stays the same when the active
    // choice moves.
    const int title = QFontMetrics(titleFont(true)).horizontalAdvance(m_row.title);
    const bool monospace = m_detailIsModel && !m_row.isMissing;
    const int detail = QFontMetrics(detailFont(monospace)).horizontalAdvance(m_row.detail);
    // A title of 60 and a detail of 300 add up to 10 + 22 + 60 + 16 + 300 + 10 + 4 = 422, which is
    // cut to 340. Painting then leaves the detail 340 - 108 - 10 = 222, and the text is elided to
    // fit.
    return QSize(std::min(kMaxWidth, kPadding + kCheckSlot + title + kGap + detail + kPadding + 4), kHeight);
}

void TierMenuRowWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme theme = themeScheme(palette());
    // Highlight under the pointer or when the menu's keyboard cursor is here.
    const auto* menu = qobject_cast<const QMenu*>(parentWidget());
    bool highlighted = underMouse();
    // The keyboard highlight needs the menu's action to carry this widget in its "rowWidget"
    // property. Under a parent that is not a QMenu, only the pointer counts.
    if (menu && menu->activeAction())
        highlighted = highlighted || menu->activeAction()->property("rowWidget").value<QObject*>() == this;
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(SchemeRole::surfaceContainerHigh));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 4, 4);
    }

    int x = kPadding;
    if (m_row.isActive) {
        QPainterPath check;
        const QPointF o(x + 3, height() / 2.0);
        check.moveTo(o + QPointF(0, 0));
        check.lineTo(o + QPointF(4, 4));
        check.lineTo(o + QPointF(12, -5));
        painter.setPen(QPen(theme.color(SchemeRole::primary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    }
    // The slot is skipped with or without a check mark, so the titles of all rows line up.
    x += kCheckSlot;

    const QFont title = titleFont(m_row.isActive);
    painter.setFont(title);
    painter.setPen(theme.color(SchemeRole::onSurface));
    const int titleWidth = QFontMetrics(title).horizontalAdvance(m_row.title);
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_row.title);
    x += titleWidth + kGap;

    const bool monospace = m_detailIsModel && !m_row.isMissing;
    const QFont detail = detailFont(monospace);
    painter.setFont(detail);
    painter.setPen(m_row.isMissing ? theme.color(SchemeRole::error) : theme.color(SchemeRole::onSurfaceVariant));
    const QRect detailBox(x, 0, width() - x - kPadding, height());
    painter.drawText(detailBox, Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetrics(detail).elidedText(m_row.detail, Qt::ElideRight, detailBox.width()));
}

void TierMenuRowWidget::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the row does not count as a click. Returning without the base handler
    // leaves the event accepted, so it does not travel on to the parent menu.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TierMenuRowWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    update();
}

void TierMenuRowWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    update();
}
