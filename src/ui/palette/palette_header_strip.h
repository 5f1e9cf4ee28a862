#pragma once

#include <QWidget>

class QToolButton;

// The palette's top strip, 32 high: an invisible drag area that moves the
// frameless window, and the open-in-full-window button.
class PaletteHeaderStrip final : public QWidget {
    Q_OBJECT
public:
    explicit PaletteHeaderStrip(QWidget* parent = nullptr);
    QToolButton* expandButton() const { return m_expand; }

Q_SIGNALS:
    void dragStarted();
    void expandClicked();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _syncTheme();

    QToolButton* m_expand;
    QPoint m_pressAt;
    bool m_pressed = false;
};
