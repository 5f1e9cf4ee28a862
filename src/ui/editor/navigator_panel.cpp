/*
 * Builds the navigator column and ties it to the controller, which owns the search text, the rows,
 * the cursor and the pins. Edits, clicks, key presses and focus changes go out to the controller,
 * and its signals come back to refresh the list, the search field, the focus and the scroll
 * position. The panel itself keeps only widgets and the running scroll animation.
 */
#include "ui/editor/navigator_panel.h"

#include "ui/editor/full_window_controller.h"
#include "ui/editor/navigator_delegate.h"
#include "ui/editor/navigator_list_model.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/ai_badge.h"
#include "ui/widgets/app_icons.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* compactButton(const QString& toolTip, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    // Clicking the button leaves the keyboard focus in the search field or the list, so the focus
    // state reported to the controller does not change.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

NavigatorPanel::NavigatorPanel(FullWindowController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("navigatorPanel"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("navigatorSearch"));
    m_search->setPlaceholderText(tr("Search transforms..."));
    m_search->setAccessibleName(tr("Search transforms"));
    m_search->setClearButtonEnabled(false);

    m_tools = new QWidget(this);
    m_expandAll = compactButton(tr("Expand all"), "expandAllButton", m_tools);
    m_collapseAll = compactButton(tr("Collapse all"), "collapseAllButton", m_tools);
    auto* tools = new QHBoxLayout(m_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    tools->addStretch(1);
    tools->addWidget(m_expandAll);
    tools->addWidget(m_collapseAll);

    // The model connects to rowsChanged in its constructor, ahead of the panel's own connection
    // below. Direct connections run in the order they were made, so the model has been reset by
    // the time _syncRows runs.
    m_model = new NavigatorListModel(controller, this);
    m_delegate = new NavigatorDelegate(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("navigatorList"));
    m_list->setAccessibleName(tr("Transforms"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-pixel mode makes the scroll bar's value a number of pixels, which _scrollToRow relies on
    // when it adds a row's position to that value.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    // A tile's description and the AI badge both show after half a second.
    setToolTipDelay(m_list->viewport(), AiBadge::kToolTipDelayMs);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::StrongFocus);

    m_empty = new QLabel(tr("No matching transforms"), this);
    m_empty->setObjectName(QStringLiteral("navigatorEmpty"));
    setTextTone(m_empty, TextTone::secondary);
    m_empty->setAlignment(Qt::AlignCenter);
    auto* listArea = new QWidget(this);
    auto* stack = new QStackedLayout(listArea);
    stack->addWidget(m_list);
    stack->addWidget(m_empty);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 6, 6);
    column->setSpacing(6);
    column->addWidget(m_search);
    column->addWidget(m_tools);
    column->addWidget(listArea, 1);

    // Both widgets are filtered so that a key press reaches the controller before the field or the
    // list acts on it.
    m_search->installEventFilter(this);
    m_list->installEventFilter(this);
    // textEdited fires for the user's typing but not for setText, so a text the controller sends
    // back below does not return to it as a new edit.
    connect(m_search, &QLineEdit::textEdited, &m_controller, &FullWindowController::onSearchEdited);
    connect(&m_controller, &FullWindowController::searchTextChanged, this, [this](const QString& text) {
        // Setting an equal text again would still move the caret to the end, which would disturb
        // someone typing in the middle of the field.
        if (m_search->text() != text)
            m_search->setText(text);
    });
    connect(m_expandAll, &QToolButton::clicked, &m_controller, &FullWindowController::expandAllGroups);
    connect(m_collapseAll, &QToolButton::clicked, &m_controller, &FullWindowController::collapseAllGroups);
    connect(m_delegate, &NavigatorDelegate::pinToggled, &m_controller, &FullWindowController::togglePin);
    // One click signal serves both kinds of row: a header passes its group key, a transform row
    // passes its row number, which is also its place in the controller's rows.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.data(NavigatorListModel::IsHeaderRole).toBool())
            m_controller.toggleGroup(index.data(NavigatorListModel::GroupKeyRole).toString());
        else
            m_controller.onTransformRowClicked(index.row());
    });
    connect(&m_controller, &FullWindowController::rowsChanged, this, &NavigatorPanel::_syncRows);
    connect(&m_controller, &FullWindowController::focusListRequested, this, [this] { m_list->setFocus(); });
    connect(&m_controller, &FullWindowController::focusSearchRequested, this, [this] {
        m_search->setFocus();
        m_search->end(false);
    });
    // The list's focus and the cursor are read when the timer fires, not when the signal arrives,
    // so a reveal is dropped if the focus has left the list in between. The panel is the timer's
    // context object, so nothing runs if it is destroyed first.
    connect(&m_controller, &FullWindowController::revealCursorRequested, this, [self = QPointer<NavigatorPanel>(this)] {
        // After the frame: the rows the reveal refers to are laid out by then.
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_controller.listHasFocus())
                self->_scrollToRow(self->m_controller.cursor(), true);
        });
    });
    // The application-wide signal is needed because the panel must also learn when the focus goes
    // to a widget outside it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { _onFocusChanged(now); });
    _syncTheme();
    // No rowsChanged signal has reached the panel yet, so the first page and the visibility of the
    // tools are set by hand.
    _syncRows();
}

NavigatorPanel::~NavigatorPanel() {
    // Child widgets are torn down after this body, in the base class destructors, and losing the
    // focus there can emit focusChanged. The handler would then use m_controller of a panel that
    // is already partly destroyed.
    disconnect(qApp, nullptr, this, nullptr);
}

void NavigatorPanel::_syncTheme() {
    const QColor muted = themeRoleColor(palette(), SchemeRole::onSurfaceVariant);
    m_expandAll->setIcon(appIcon(AppIcon::unfoldMore, muted, 16));
    m_collapseAll->setIcon(appIcon(AppIcon::unfoldLess, muted, 16));
    // The old icon's action must go before a new one is added, or each palette change would put
    // one more icon in the field. The loop removes every action on the field, including any added
    // from elsewhere.
    const QList<QAction*> actions = m_search->actions();
    for (QAction* action : actions)
        m_search->removeAction(action);
    QAction* icon = m_search->addAction(appIcon(AppIcon::search, muted, 16), QLineEdit::LeadingPosition);
    icon->setText(tr("Search transforms"));
    // The icon is drawn by a small button of the field's own; name it too.
    for (QAbstractButton* button : m_search->findChildren<QAbstractButton*>())
        button->setAccessibleName(icon->text());
    m_list->viewport()->update();
}

void NavigatorPanel::_syncRows() {
    m_tools->setVisible(!m_controller.isSearching());
    // The cast depends on the constructor, where the list's parent is a plain widget whose layout
    // is the QStackedLayout; adding the list to that layout gave it this parent.
    auto* stack = static_cast<QStackedLayout*>(m_list->parentWidget()->layout());
    // The cast on the label gives both branches the common type QWidget*, which the compiler would
    // not find between QLabel* and QListView*.
    stack->setCurrentWidget(m_controller.rows().isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

void NavigatorPanel::_onFocusChanged(QWidget* now) {
    // now is null when the application loses the focus, and that counts as outside. Focus in the
    // search field reports (true, true), in the list (true, false), and elsewhere (false, false).
    const bool inside = now && (now == this || isAncestorOf(now));
    m_controller.setFocusState(inside, now == m_search);
}

bool NavigatorPanel::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_search || watched == m_list) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the controller handles stops here. One it refuses goes on to the search field as
        // normal typing, but is swallowed for the list, whose built-in arrow keys and type-to-find
        // would compete with the controller's cursor. Tab and Backtab still pass, so the focus can
        // leave the list.
        if (m_controller.handleListKey(key->key(), key->modifiers(), key->isAutoRepeat()))
            return true;
        // The list has no keys of its own beyond the controller's.
        if (watched == m_list && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NavigatorPanel::scrollToHighlighted(bool animated) {
    const auto& rows = m_controller.rows();
    for (int i = 0; i < rows.size(); ++i) {
        // The search ends at the first match, so if a transform is highlighted both under the
        // pinned group and under its category, the upper row is the one shown. With no highlighted
        // row the list stays where it is.
        if (m_controller.isRowHighlighted(i)) {
            _scrollToRow(i, animated);
            return;
        }
    }
}

void NavigatorPanel::_scrollToRow(int row, bool animated) {
    // Rows can change between a reveal request and its deferred call, so a row number that no
    // longer fits is ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QRect rect = m_list->visualRect(m_model->index(row));
    QScrollBar* bar = m_list->verticalScrollBar();
    // visualRect is relative to the viewport, so the current scroll value is added to get a
    // position in the content. With the bar at 200, a row centred at 450 and a viewport 400 high,
    // the target is 200 + 450 - 200 = 450. The clamp keeps rows near either end within the bar's
    // range.
    const int target =
        std::clamp(bar->value() + rect.center().y() - m_list->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // A running animation would keep writing its own values over the new target. Stopping it also
    // schedules its deletion, and the QPointer becomes null once it is gone.
    if (m_scroll)
        m_scroll->stop();
    if (!animated || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    // The animation starts from the bar's present value, so a reveal that interrupts another goes
    // on from where the list stands.
    m_scroll = new QPropertyAnimation(bar, "value", this);
    m_scroll->setDuration(kRevealMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigatorPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
