/*
 * Joins the row model, its delegate and a list view, swaps in a message when there are no
 * transforms, and animates the scrolling that brings the selected row into view. Selection changes
 * and model resets go through _scheduleScroll, which defers _scrollToSelection to a later pass of
 * the event loop. If the list is hidden or too low by then, m_scrollPending keeps the request
 * until a resize.
 */
#include "ui/palette/palette_transform_list.h"

#include "state/all_transforms_notifier.h"

#include "state/expanded_groups_notifier.h"

#include "state/filtered_transforms_notifier.h"

#include "state/palette_transforms_notifier.h"

#include "state/persisted_id_set_notifier.h"

#include "state/pinned_transforms_notifier.h"

#include "state/search_query_notifier.h"

#include "state/selected_transform_id_notifier.h"
#include "ui/palette/palette_transform_delegate.h"
#include "ui/palette/palette_transform_list_model.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/ai_badge.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

PaletteTransformList::PaletteTransformList(PaletteTransformsNotifier& transforms, QWidget* parent) : QWidget(parent) {
    m_model = new PaletteTransformListModel(transforms, this);
    m_delegate = new PaletteTransformDelegate(this);

    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("paletteTransformList"));
    m_view->setAccessibleName(tr("Transforms"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    setToolTipDelay(m_view->viewport(), AiBadge::kToolTipDelayMs);
    // The view holds neither focus nor selection; the selected row exists only as IsSelectedRole
    // in the model.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the scroll bar count pixels, the unit of entryOffset. Scrolling per item would make it
    // count rows, and the targets computed below would be wrong.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Headers and transform rows differ in height, so the view must not apply one row's size to
    // all.
    m_view->setUniformItemSizes(false);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);

    m_empty = new QLabel(tr("No matching transforms"), this);
    m_empty->setObjectName(QStringLiteral("paletteNoMatches"));
    m_empty->setAlignment(Qt::AlignCenter);
    setTextTone(m_empty, TextTone::secondary);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);

    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(kScrollAnimationMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_view->verticalScrollBar()->setValue(value.toInt()); });

    connect(m_view, &QListView::clicked, this, [this](const QModelIndex& index) {
        const int i = index.data(PaletteTransformListModel::TransformIndexRole).toInt();
        // Headers are enabled and can be clicked, but they report -1 and are dropped here.
        if (i >= 0)
            Q_EMIT rowClicked(i);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A new list (a search edit, a new capture) starts at its top.
        m_scroll->stop();
        // The animation has to be stopped before this, or its next step would overwrite the 0 with
        // an old position.
        m_view->verticalScrollBar()->setValue(0);
        _syncEmptyState();
        _scheduleScroll();
    });
    // The model took its first list in its constructor, without a reset, so the page to show is
    // chosen here once by hand.
    _syncEmptyState();
}

void PaletteTransformList::setSelectedIndex(int index) {
    // The model comes first because _scheduleScroll reads the selection back from it.
    m_model->setSelectedIndex(index);
    _scheduleScroll();
}

void PaletteTransformList::_syncEmptyState() {
    m_stack->setCurrentWidget(m_model->transformCount() == 0 ? static_cast<QWidget*>(m_empty) : m_view);
}

// Skips the scroll when neither value has changed. The pin count matters as well as the selection
// because headers shift the rows: index 0 starts at 0 without pins and at 30 with them.
void PaletteTransformList::_scheduleScroll() {
    const int selected = m_model->selectedIndex();
    const int pinned = m_model->pinnedCount();
    if (selected == m_lastSelected && pinned == m_lastPinned)
        return;
    m_lastSelected = selected;
    m_lastPinned = pinned;
    // After the layout of the new rows is known.
    QTimer::singleShot(0, this, &PaletteTransformList::_scrollToSelection);
}

void PaletteTransformList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A selection made while the list had no real size is brought into view now.
    if (m_scrollPending)
        QTimer::singleShot(0, this, &PaletteTransformList::_scrollToSelection);
}

void PaletteTransformList::_scrollToSelection() {
    QScrollBar* bar = m_view->verticalScrollBar();
    // A viewport lower than one row can't show the selection, so the request waits.
    if (!isVisible() || m_view->viewport()->height() < PaletteTransformListModel::kRowHeight) {
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    const int selected = m_model->selectedIndex();
    // The selection may lie outside a list that has become shorter.
    if (selected < 0 || selected >= m_model->transformCount())
        return;
    const int top = PaletteTransformListModel::entryOffset(selected, m_model->pinnedCount());
    // During an animation the comparison uses where the list will stop, not where it is passing,
    // so quick successive selection changes build on each other.
    const int current = m_scroll->state() == QAbstractAnimation::Running ? m_scroll->endValue().toInt() : bar->value();
    const int viewport = m_view->viewport()->height();
    int target;
    // Scrolls by the least amount that shows the whole row. With a viewport of 300 at position 0
    // and no pins, index 5 spans 280 to 336, so the target is 336 - 300 = 36.
    if (top < current)
        target = top;
    else if (top + PaletteTransformListModel::kRowHeight > current + viewport)
        target = top + PaletteTransformListModel::kRowHeight - viewport;
    else
        return;
    target = std::clamp(target, 0, bar->maximum());
    m_scrollTarget = target;
    m_scroll->stop();
    // Starting from the bar's present position lets a new target take over halfway without a jump.
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}
