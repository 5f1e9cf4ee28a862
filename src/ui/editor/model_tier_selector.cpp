/*
 * Draws a button that names the current model tier and opens a menu to change it. The override is
 * cached from the settings and the transform's tier comes in through setTransform; a change in
 * either passes through _refresh, which rebuilds the text, tooltip and size. Picking a menu entry
 * goes to _choose, which stores the override, updates the cache and then emits tierChosen. While
 * the menu is open, changes in the model configuration rewrite its rows in place. Tooltips run on
 * a timer of their own, started on enter and stopped on leave or when the menu opens.
 */
#include "ui/editor/model_tier_selector.h"

#include "state/app_settings_notifier.h"
#include "state/model_config_notifier.h"
#include "ui/editor/tier_menu_row_widget.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWidgetAction>

namespace {

constexpr int kHeight = 30;
constexpr int kPadding = 10;
constexpr int kIconSize = 14;
constexpr int kArrowWidth = 10;
constexpr int kGap = 6;

// Used for both measuring and painting. The weight changes the text's width, so a size hint taken
// with another font would not fit the drawn label.
QFont labelFont(bool locked) {
    QFont font = AppTheme::font(TextStyle::labelLarge);
    font.setWeight(locked ? QFont::DemiBold : QFont::Medium);
    return font;
}

// Three rising bars, as a signal-strength meter.
void paintSignalIcon(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The third bar starts 2 steps, or 3.5 bar widths, from the left and is one wide, which fills
    // the 4.5 exactly. In a 14 pixel box the bars are about 3.1 wide and 5.6, 9.8 and 14 high.
    const double barWidth = box.width() / 4.5;
    const double step = barWidth * 1.75;
    for (int i = 0; i < 3; ++i) {
        const double height = box.height() * (0.4 + 0.3 * i);
        const QRectF bar(box.left() + i * step, box.bottom() - height, barWidth, height);
        painter.drawRoundedRect(bar, 1, 1);
    }
    painter.restore();
}

// The triangle is 8 wide and 4.5 high around the box's centre, so a box 10 wide leaves 1 pixel
// free on each side.
void paintDropArrow(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    QPainterPath path;
    const QPointF c = box.center();
    path.moveTo(c.x() - 4, c.y() - 2);
    path.lineTo(c.x() + 4, c.y() - 2);
    path.lineTo(c.x(), c.y() + 2.5);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

ModelTierSelector::ModelTierSelector(AppSettingsNotifier& settings, ModelConfigNotifier& modelConfig, QWidget* parent)
    : QAbstractButton(parent), m_settings(settings), m_modelConfig(modelConfig) {
    setObjectName(QStringLiteral("modelTierSelector"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads underMouse()
    // for the hover tint.
    setAttribute(Qt::WA_Hover);
    m_toolTipDelay.setSingleShot(true);
    m_toolTipDelay.setInterval(kToolTipDelayMs);
    connect(&m_toolTipDelay, &QTimer::timeout, this, [this] {
        // Checked again at the timeout, since the pointer or the menu may have changed during the
        // delay.
        if (underMouse() && !m_menu)
            QToolTip::showText(mapToGlobal(QPoint(0, height() + 4)), toolTip(), this);
    });
    connect(this, &QAbstractButton::clicked, this, &ModelTierSelector::showMenu);
    connect(&m_settings, &StateNotifierBase::changed, this, &ModelTierSelector::_onSettingsChanged);
    // An open menu's details follow the configuration; the button itself does not show models.
    connect(&m_modelConfig, &StateNotifierBase::changed, this, &ModelTierSelector::_refreshMenu);
    // Later change signals are compared with this value, so it has to be loaded before the first
    // refresh.
    m_override = m_settings.value().modelTierOverride;
    _refresh();
}

// A transform that is not AI counts as having no tier, the same as no transform at all. Moving
// between two transforms with the same tier therefore costs no relayout.
void ModelTierSelector::setTransform(const std::optional<TransformDefinition>& transform) {
    const std::optional<ModelTier> tier =
        transform && transform->isAi ? std::optional<ModelTier>(transform->tier) : std::nullopt;
    if (tier == m_transformTier)
        return;
    m_transformTier = tier;
    _refresh();
}

void ModelTierSelector::_onSettingsChanged() {
    const std::optional<ModelTier> override = m_settings.value().modelTierOverride;
    // The signal also arrives when other settings change; this comparison keeps those from
    // relaying out the button.
    if (override == m_override)
        return;
    m_override = override;
    _refresh();
}

// The order matters: the accessible name reads text() and the description reads toolTip(), so both
// must be set first. The geometry is announced because the width depends on the text and on the
// locked weight.
void ModelTierSelector::_refresh() {
    setText(tier_selector::buttonLabel(m_override, m_transformTier));
    setToolTip(tier_selector::toolTip(m_override));
    setAccessibleName(tr("Model tier: %1").arg(text()));
    setAccessibleDescription(toolTip());
    updateGeometry();
    update();
}

QSize ModelTierSelector::sizeHint() const {
    const QFontMetrics metrics(labelFont(isLocked()));
    // Room for the widest label so the app bar does not jump as the highlight moves.
    const int label =
        std::max(metrics.horizontalAdvance(text()),
                 metrics.horizontalAdvance(tier_selector::buttonLabel(std::nullopt, ModelTier::standard)));
    // The fixed parts add up to 56 pixels, so a label 80 wide gives a button of 136 by 30.
    // paintEvent subtracts the same parts to find the label's room.
    return QSize(kPadding + kIconSize + kGap + label + kGap + kArrowWidth + kPadding, kHeight);
}

QSize ModelTierSelector::minimumSizeHint() const {
    return sizeHint();
}

void ModelTierSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme theme = themeScheme(palette());
    const bool locked = isLocked();
    // Moves the edge in by half a pixel, so that the 1 pixel outline falls on whole pixels and is
    // not cut off at the widget's border.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor ink;
    if (locked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(SchemeRole::primaryContainer));
        painter.drawRoundedRect(box, 8, 8);
        ink = theme.color(SchemeRole::onPrimaryContainer);
    } else {
        painter.setPen(QPen(theme.color(SchemeRole::outlineVariant), 1));
        QColor hover = theme.color(SchemeRole::onSurfaceVariant);
        // At rest the fill is fully transparent and only the outline shows.
        hover.setAlphaF(underMouse() || isDown() ? 0.08f : 0.0f);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, 8, 8);
        ink = theme.color(SchemeRole::onSurfaceVariant);
    }
    if (hasFocus()) {
        painter.setPen(QPen(theme.color(SchemeRole::primary), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring's pen is 2 wide, so it is inset by 1 to stay inside the box, with the radius
        // reduced to 7 to follow the corner of 8.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    double x = kPadding;
    paintSignalIcon(painter, QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize), ink);
    x += kIconSize + kGap;
    const QFont font = labelFont(locked);
    painter.setFont(font);
    painter.setPen(ink);
    // x is 30 here, so the label gets the width minus 56. In a wider button the spare room goes to
    // the label; in a narrower one the text is elided.
    const QRectF labelBox(x, 0, width() - x - kGap - kArrowWidth - kPadding, height());
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(labelBox.width())));
    paintDropArrow(painter, QRectF(width() - kPadding - kArrowWidth, 0, kArrowWidth, height()), ink);
}

bool ModelTierSelector::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        // Shown by the delay timer instead, after 400 ms.
        return true;
    case QEvent::Enter:
        m_toolTipDelay.start();
        break;
    case QEvent::Leave:
        m_toolTipDelay.stop();
        QToolTip::hideText();
        break;
    default:
        break;
    }
    // Enter and leave are passed on as well, since the base class needs them for its own handling.
    return QAbstractButton::event(event);
}

void ModelTierSelector::showMenu() {
    // m_menu becomes null by itself once the closed menu is deleted, so a second menu cannot open
    // before that.
    if (m_menu)
        return;
    m_toolTipDelay.stop();
    QToolTip::hideText();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("modelTierMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(tier_selector::menuCaption());
    QAction* caption = menu->addAction(tier_selector::menuCaption());
    caption->setEnabled(false);
    QFont captionFont = AppTheme::font(TextStyle::labelSmall);
    caption->setFont(captionFont);
    menu->addSeparator();

    const QList<TierMenuRow> rows = tier_selector::menuRows(m_override, m_modelConfig.value());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows and choices are matched by index, so menuRows has to return its rows in the order
        // of kAllTierChoices and no more of them than it holds.
        const TierChoice choice = kAllTierChoices[i];
        auto* action = new QWidgetAction(menu);
        auto* row = new TierMenuRowWidget(rows[i], choice != TierChoice::automatic, menu);
        action->setDefaultWidget(row);
        // _refreshMenu finds the row widget through this property. It is stored as a QObject
        // pointer and has to be read back as the same type.
        action->setProperty("rowWidget", QVariant::fromValue<QObject*>(row));
        action->setText(tier_selector::accessibleText(rows[i]));
        action->setCheckable(true);
        action->setChecked(rows[i].isActive);
        // The row widget receives the mouse clicks, so it forwards them to the action. Keyboard
        // activation triggers the action directly, and both meet in the handler below.
        connect(row, &TierMenuRowWidget::clicked, action, &QAction::trigger);
        // Closing only schedules the menu's deletion, so the action survives until this handler
        // returns. The choice is captured by value because the handler runs long after the loop.
        connect(action, &QAction::triggered, this, [this, choice, menu = QPointer<QMenu>(menu)] {
            if (menu)
                menu->close();
            _choose(choice);
        });
        menu->addAction(action);
    }
    // Keyboard moves change the menu's active entry; the rows draw it.
    connect(menu, &QMenu::hovered, menu, [menu] {
        for (auto* row : menu->findChildren<TierMenuRowWidget*>())
            row->update();
    });
    m_menu = menu;
    update();
    connect(menu, &QObject::destroyed, this, [this] { update(); });
    menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}

void ModelTierSelector::_refreshMenu() {
    if (!m_menu)
        return;
    const QList<TierMenuRow> rows = tier_selector::menuRows(m_override, m_modelConfig.value());
    qsizetype next = 0;
    for (QAction* action : m_menu->actions()) {
        // The caption and the separator lack the property, so the cast gives null and they are
        // skipped without using up a row: next is still 0 at the first tier entry.
        auto* widget = qobject_cast<TierMenuRowWidget*>(action->property("rowWidget").value<QObject*>());
        if (!widget || next >= rows.size())
            continue;
        const TierMenuRow& row = rows[next++];
        widget->setRow(row);
        action->setText(tier_selector::accessibleText(row));
        action->setChecked(row.isActive);
    }
    // New details may need a different width or height than the menu had when it opened.
    m_menu->adjustSize();
}

void ModelTierSelector::_choose(TierChoice choice) {
    m_settings.setModelTierOverride(tierForChoice(choice));
    // The settings announce the change; this catches a store that did not.
    _onSettingsChanged();
    Q_EMIT tierChosen(choice);
}
