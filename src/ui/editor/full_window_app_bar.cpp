#include "ui/editor/full_window_app_bar.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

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

FullWindowAppBar::FullWindowAppBar(bool offersUpdateCheck, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editorAppBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(52);
    m_title = new QLabel(tr("Tandry Text"), this);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    m_title->setFont(AppTheme::font(TextStyle::titleMedium));
    m_settings = barButton(tr("Settings"), "settingsButton", this);
    m_more = barButton(tr("More"), "moreButton", this);
    m_menu = new QMenu(m_more);
    m_menu->setObjectName(QStringLiteral("moreMenu"));
    m_menu->setAccessibleName(tr("More"));
    const auto addEntry = [this](const QString& text, const char* value, AppCommand command) {
        QAction* action = m_menu->addAction(text);
        action->setData(QString::fromLatin1(value));
        connect(action, &QAction::triggered, this, [this, command] { Q_EMIT commandChosen(command); });
    };
    addEntry(tr("Welcome to Tandry Text"), "welcome", AppCommand::welcome);
    addEntry(tr("Documentation"), "docs", AppCommand::documentation);
    if (offersUpdateCheck)
        addEntry(tr("Check for Updates…"), "updates", AppCommand::checkForUpdates);
    addEntry(tr("About Tandry Text"), "about", AppCommand::about);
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
    connect(m_settings, &QToolButton::clicked, this, &FullWindowAppBar::settingsClicked);
    _syncTheme();
}

void FullWindowAppBar::setTierSelector(QWidget* selector) {
    delete m_tierSelector;
    m_tierSelector = selector;
    if (selector) {
        selector->setParent(this);
        m_row->insertWidget(m_row->indexOf(m_settings), selector);
    }
}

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
