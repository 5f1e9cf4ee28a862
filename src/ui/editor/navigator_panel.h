#pragma once

#include <QPointer>
#include <QWidget>

class FullWindowController;
class NavigatorDelegate;
class NavigatorListModel;
class QLabel;
class QLineEdit;
class QListView;
class QPropertyAnimation;
class QToolButton;

// The editor's left column: the search field, the "Expand all" / "Collapse
// all" buttons (hidden while searching) and the grouped transform list, or
// "No matching transforms". Keys typed anywhere in it, the search field
// included, go to the controller's key map first.
class NavigatorPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRevealMs = 120;

    NavigatorPanel(FullWindowController& controller, QWidget* parent = nullptr);
    ~NavigatorPanel() override;

    // Scrolls the highlighted row (cursor or selected transform) into the middle.
    void scrollToHighlighted(bool animated);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    QToolButton* expandAllButton() const { return m_expandAll; }
    QToolButton* collapseAllButton() const { return m_collapseAll; }
    QLabel* emptyLabel() const { return m_empty; }
    NavigatorListModel* model() const { return m_model; }
    NavigatorDelegate* delegate() const { return m_delegate; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _syncRows();
    void _syncTheme();
    void _onFocusChanged(QWidget* now);
    void _scrollToRow(int row, bool animated);

    FullWindowController& m_controller;
    QLineEdit* m_search;
    QWidget* m_tools;
    QToolButton* m_expandAll;
    QToolButton* m_collapseAll;
    QListView* m_list;
    QLabel* m_empty;
    NavigatorListModel* m_model;
    NavigatorDelegate* m_delegate;
    QPointer<QPropertyAnimation> m_scroll;
};
