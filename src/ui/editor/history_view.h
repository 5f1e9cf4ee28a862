#pragma once

#include "core/database/daos/history_dao.h"

#include <QWidget>

class HistoryListModel;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedLayout;
class RecentHistoryNotifier;

// The full window's History view: the most recent records (time, transform
// name, first line of input → output), newest first, following the
// recent-history holder. Clicking a record, or Enter on it, chooses it; its
// output can be copied with the "Copy output" button or the row's context
// menu. History stays on this computer: the view only reads the local holder.
class HistoryView final : public QWidget {
    Q_OBJECT
public:
    HistoryView(RecentHistoryNotifier& history, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    HistoryListModel& model() const { return *m_model; }
    QPushButton* copyButton() const { return m_copy; }
    QLabel* emptyLabel() const { return m_empty; }

    // The record under the list's cursor, none when there is none.
    std::optional<TransformHistoryData> currentRecord() const;
    // Chooses the record of `row` (emits recordChosen); out of range does nothing.
    void chooseRow(int row);
    // Puts the output of `row` on the clipboard; out of range does nothing.
    void copyOutput(int row);
    // The context menu of `row` (the caller owns it); null when out of range.
    QMenu* makeContextMenu(int row, QWidget* parent);

Q_SIGNALS:
    // The user picked a record: its input and output go into the panes.
    void recordChosen(const TransformHistoryData& record);
    // A record's output was placed on the clipboard.
    void outputCopied(const TransformHistoryData& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _syncState();

    HistoryListModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_copy = nullptr;
    QStackedLayout* m_stack = nullptr;
    // The record under the cursor across a reload, so a refresh does not lose the user's place.
    std::optional<qint64> m_keptRecordId;
};
