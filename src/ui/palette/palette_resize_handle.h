#pragma once

#include <QWidget>
#include <optional>

// A 14-pixel strip above the preview with a thin top border and a grip bar;
// dragging it reports each vertical movement (positive downwards).
class PaletteResizeHandle final : public QWidget {
    Q_OBJECT
public:
    explicit PaletteResizeHandle(QWidget* parent = nullptr);

Q_SIGNALS:
    void dragged(double dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<double> m_lastY;
};
