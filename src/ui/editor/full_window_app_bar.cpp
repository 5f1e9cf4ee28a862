/*
 * Builds the editor's top bar on the application's shared actions: the Settings button and the
 * menu entries trigger them and hold no behaviour of their own. The constructor fills the menu,
 * registers the actions on the bar for their shortcuts, and lays out the row. The tier selector is
 * inserted later into that row, and the icons are redrawn when the palette changes.
 */
#include "ui/editor/full_window_app_bar.h"

#include "desktop/app_action_collection.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

// The buttons show an icon without text, so the tooltip also serves as the name that assistive
// technology reads.
QToolButton* barButton(const QString& toolTip, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    return button;
}

} // namespace

FullWindowAppBar::FullWindowAppBar(AppActionCollection& actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editorAppBar"));
    // A subclass of QWidget does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(52);
    m_title = new QLabel(tr("Tandry Text"), this);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    m_title->setFont(AppTheme::font(TextStyle::titleMedium));
    m_settings = barButton(tr("Settings"), "settingsButton", this);
    m_more = barButton(tr("More"), "moreButton", this);
    // QToolButton::setMenu() does not take ownership, so the menu is made a child of its button.
    m_menu = new QMenu(m_more);
    m_menu->setObjectName(QStringLiteral("moreMenu"));
    m_menu->setAccessibleName(tr("More"));
    // The entries with the values the menu reports them by.
    const std::pair<AppCommand, const char*> entries[] = {{AppCommand::welcome, "welcome"},
                                                          {AppCommand::documentation, "docs"},
                                                          {AppCommand::checkForUpdates, "updates"},
                                                          {AppCommand::about, "about"}};
    for (const auto& [command, value] : entries) {
        // The collection returns null for a command it does not have, and that entry is left out
        // of the menu.
        if (QAction* action = actions.action(command)) {
            action->setData(QString::fromLatin1(value));
            m_menu->addAction(action);
        }
    }
    // In the window's own action list too, so that their shortcuts work here.
    QAction* settings = actions.action(AppCommand::preferences);
    // The preferences action has to exist, because it is added and connected without a check.
    addAction(settings);
    addActions(m_menu->actions());
    m_more->setMenu(m_menu);
    m_more->setPopupMode(QToolButton::InstantPopup);
    // No arrow: the three dots say it.
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 0, 8, 0);
    m_row->setSpacing(6);
    m_row->addWidget(m_title);
    m_row->addStretch(1);
    m_row->addWidget(m_settings);
    m_row->addWidget(m_more);
    connect(m_settings, &QToolButton::clicked, settings, &QAction::trigger);
    _syncTheme();
}

void FullWindowAppBar::setTierSelector(QWidget* selector) {
    // The old selector is destroyed first, which also takes it out of the layout, so the new one
    // must be a different widget. Passing null just empties the slot.
    delete m_tierSelector;
    m_tierSelector = selector;
    if (selector) {
        selector->setParent(this);
        // The position is looked up at each call, which puts the selector directly before the
        // Settings button and behind the stretch.
        m_row->insertWidget(m_row->indexOf(m_settings), selector);
    }
}

// The icons are drawn in a fixed colour, so they have to be made anew from the current palette.
void FullWindowAppBar::_syncTheme() {
    const QColor color = themeRoleColor(palette(), SchemeRole::onSurfaceVariant);
    m_settings->setIcon(appIcon(AppIcon::settings, color, 20));
    m_more->setIcon(appIcon(AppIcon::moreVertical, color, 20));
}

void FullWindowAppBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _syncTheme();
}
