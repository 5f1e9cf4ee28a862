/*
 * Shows recent history records in a list, or a message when there are none, and reports what the
 * user does with a record through signals. Clicks, Enter, the copy shortcut, the button and the
 * context menu all end in chooseRow or copyOutput, which fetch the record from the model again by
 * row number. The constructor wires the model's reset signals so that the cursor returns to the
 * same record after a reload, and _syncState then brings the visible page and the copy button in
 * line with the list.
 */
#include "ui/editor/history_view.h"

#include "state/recent_history_notifier.h"
#include "ui/editor/history_delegate.h"
#include "ui/editor/history_list_model.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

HistoryView::HistoryView(RecentHistoryNotifier& history, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historyView"));
    setAccessibleName(tr("History"));

    m_title = new QLabel(tr("Recent history"), this);
    m_title->setObjectName(QStringLiteral("historyTitle"));
    QFont titleFont = AppTheme::font(TextStyle::titleSmall);
    m_title->setFont(titleFont);

    m_copy = new QPushButton(tr("Copy output"), this);
    m_copy->setObjectName(QStringLiteral("historyCopyOutput"));
    m_copy->setAccessibleName(tr("Copy output"));
    m_copy->setToolTip(tr("Copy the selected record's output to the clipboard"));
    m_copy->setEnabled(false);

    m_model = new HistoryListModel(history, {}, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setAccessibleName(tr("History records"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HistoryDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Both objects need the filter: key presses go to the list, which holds the focus, while a
    // right click's context menu event goes to its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);

    m_empty = new QLabel(tr("No history yet. Results you apply appear here."), this);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    setTextTone(m_empty, TextTone::secondary);
    m_empty->setAccessibleName(m_empty->text());

    auto* header = new QHBoxLayout();
    header->setContentsMargins(12, 8, 8, 4);
    header->addWidget(m_title, 1);
    header->addWidget(m_copy);

    m_stack = new QStackedLayout();
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addLayout(m_stack, 1);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_list->currentIndex().isValid())
            copyOutput(m_list->currentIndex().row());
    });
    // setModel() created this selection model, so the connection has to come after it. A later
    // setModel() would bring a new selection model and leave this connection behind.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &HistoryView::_syncState);
    // Runs while the old rows can still be read. The id is kept rather than the row, because a new
    // record on top shifts the others: the one in row 0 is found in row 1 afterwards.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const std::optional<TransformHistoryData> current = currentRecord();
        m_keptRecordId = current ? std::optional<qint64>(current->id) : std::nullopt;
    });
    // The list connected its own reset handling in setModel(), so that has already cleared the
    // cursor when this runs. Connected the other way round, the restored cursor would be lost
    // again. If the record is no longer in the list, no row becomes current.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_keptRecordId) {
            for (int row = 0; row < m_model->rowCount(); ++row) {
                if (m_model->record(row)->id == *m_keptRecordId) {
                    m_list->setCurrentIndex(m_model->index(row));
                    break;
                }
            }
        }
        m_keptRecordId.reset();
        // Needed even when no record was restored: a selection model's reset emits no
        // currentChanged, so the button and the page would keep their old state.
        _syncState();
    });
    _syncState();
}

std::optional<TransformHistoryData> HistoryView::currentRecord() const {
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_model->record(current.row()) : std::nullopt;
}

// The local record is a copy, so a slot that changes the history during the signal leaves it
// intact. The cursor moves first, so listeners already see the chosen row as current.
void HistoryView::chooseRow(int row) {
    const std::optional<TransformHistoryData> record = m_model->record(row);
    if (!record)
        return;
    m_list->setCurrentIndex(m_model->index(row));
    Q_EMIT recordChosen(*record);
}

void HistoryView::copyOutput(int row) {
    const std::optional<TransformHistoryData> record = m_model->record(row);
    if (!record)
        return;
    QGuiApplication::clipboard()->setText(record->outputText);
    Q_EMIT outputCopied(*record);
}

QMenu* HistoryView::makeContextMenu(int row, QWidget* parent) {
    if (!m_model->record(row))
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("historyContextMenu"));
    menu->setAccessibleName(tr("History record"));
    QAction* open = menu->addAction(tr("Open in editor"));
    open->setObjectName(QStringLiteral("historyOpenAction"));
    connect(open, &QAction::triggered, this, [this, row] { chooseRow(row); });
    QAction* copy = menu->addAction(tr("Copy output"));
    copy->setObjectName(QStringLiteral("historyCopyAction"));
    connect(copy, &QAction::triggered, this, [this, row] { copyOutput(row); });
    return menu;
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = m_list->currentIndex();
        // Key_Return is the main key and Key_Enter the keypad one. Auto-repeat is excluded so that
        // holding the key chooses the record once.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid() &&
            !key->isAutoRepeat()) {
            chooseRow(current.row());
            return true;
        }
        // Handled here because the item view's own copy would put the display text, the
        // transform's name, on the clipboard instead of the output.
        if (key->matches(QKeySequence::Copy) && current.isValid()) {
            copyOutput(current.row());
            return true;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::ContextMenu) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        // The event was delivered to the viewport, so its position is already in the coordinates
        // indexAt() expects.
        const QModelIndex index = m_list->indexAt(request->pos());
        if (index.isValid()) {
            // A right click moves the cursor without emitting recordChosen; that waits for the
            // menu's open action.
            m_list->setCurrentIndex(index);
            QMenu* menu = makeContextMenu(index.row(), this);
            // popup() returns at once, so the menu has to delete itself when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(request->globalPos());
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryView::_syncState() {
    const bool empty = m_model->rowCount() == 0;
    // The cast gives both branches one type, as QLabel* and QListView* have no common type of
    // their own.
    m_stack->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_list);
    m_copy->setEnabled(m_list->currentIndex().isValid());
}

void HistoryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}
