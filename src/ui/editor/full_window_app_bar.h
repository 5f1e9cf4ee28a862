#pragma once

#include <QWidget>

class AppActionCollection;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

// The bar across the top of the editor: the product's name at the left; at
// the right a slot for the model-tier selector, the "Settings" button and the
// "More" menu ("Welcome to Tandry Text", "Documentation", "Check for
// Updates…" when this build updates itself, "About Tandry Text"). Both show
// the application's shared actions, whose shortcuts work while the editor is
// on screen.
class FullWindowAppBar final : public QWidget {
    Q_OBJECT
public:
    explicit FullWindowAppBar(AppActionCollection& actions, QWidget* parent = nullptr);

    // Places the tier selector before the buttons (the bar takes ownership).
    void setTierSelector(QWidget* selector);

    QToolButton* settingsButton() const { return m_settings; }
    QToolButton* moreButton() const { return m_more; }
    QMenu* moreMenu() const { return m_menu; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _syncTheme();

    QLabel* m_title;
    QHBoxLayout* m_row;
    QWidget* m_tierSelector = nullptr;
    QToolButton* m_settings;
    QToolButton* m_more;
    QMenu* m_menu;
};
