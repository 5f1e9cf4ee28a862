#pragma once

#include <QTimer>
#include <QWidget>

// A small turning arc in the primary colour while work goes on; it turns only
// while shown.
class BusyIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size = 14, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};
