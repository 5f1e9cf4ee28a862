#pragma once

#include "ui/editor/tier_menu_row.h"

#include <QWidget>

// One entry of the tier menu (at most 340 wide): a slot with a check mark in
// the primary colour for the active choice, the title (semi-bold when active)
// and, right-aligned on one line, the detail: monospace and muted for a model
// id, in the error colour when no model is configured.
class TierMenuRowWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 340;
    static constexpr int kHeight = 34;

    // `detailIsModel`: the detail names a model (not the Auto entry's text).
    TierMenuRowWidget(TierMenuRow row, bool detailIsModel, QWidget* parent = nullptr);

    const TierMenuRow& row() const { return m_row; }
    // New content for the same entry (the configuration changed while the menu is open).
    void setRow(const TierMenuRow& row);
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TierMenuRow m_row;
    bool m_detailIsModel;
};
