#pragma once

#include <QWidget>

class PaletteTransformDelegate;
class PaletteTransformListModel;
class PaletteTransformsNotifier;
class QLabel;
class QListView;
class QStackedLayout;
class QVariantAnimation;

// The palette's scrolling list of transforms (an item model with its
// delegate), or "No matching transforms" when the list is empty. Rows never
// take the focus; a click reports the row's palette-list index. When the
// selection or the pins change, the selected row scrolls into view with a
// 120 ms ease-out.
class PaletteTransformList final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollAnimationMs = 120;

    PaletteTransformList(PaletteTransformsNotifier& transforms, QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    PaletteTransformListModel& model() { return *m_model; }
    QListView& view() { return *m_view; }
    // The scroll target of the last selection change (tests, diagnostics).
    int scrollTarget() const { return m_scrollTarget; }

Q_SIGNALS:
    void rowClicked(int transformIndex);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _syncEmptyState();
    void _scheduleScroll();
    void _scrollToSelection();

    PaletteTransformListModel* m_model;
    PaletteTransformDelegate* m_delegate;
    QListView* m_view;
    QLabel* m_empty;
    QStackedLayout* m_stack;
    QVariantAnimation* m_scroll;
    int m_lastSelected = -1;
    int m_lastPinned = -1;
    int m_scrollTarget = -1;
    bool m_scrollPending = false;
};
