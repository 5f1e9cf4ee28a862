#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a knob, filled with the accent
// colour while on. Checkable; toggled by click or the space bar.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
