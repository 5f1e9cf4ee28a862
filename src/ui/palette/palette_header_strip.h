#pragma once

#include <QWidget>

class QToolButton;
class ThemeManager;

// The palette's top strip, 32 high: an invisible drag area that moves the
// frameless window, and the open-in-full-window button.
class PaletteHeaderStrip final : public QWidget {
    Q_OBJECT
public:
    explicit PaletteHeaderStrip(const ThemeManager& theme, QWidget* parent = nullptr);
    QToolButton* expandButton() const { return m_expand; }

Q_SIGNALS:
    void dragStarted();
    void expandClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _syncTheme();

    const ThemeManager& m_theme;
    QToolButton* m_expand;
    QPoint m_pressAt;
    bool m_pressed = false;
};
