/*
 * Builds the application's actions once, in the constructor, where the options decide which of
 * them exist. Each action is a child of the collection, so callers borrow the pointers and must
 * not delete them. Triggering a command's action is passed on as a signal carrying that command,
 * and later state changes edit the existing actions in place.
 */
#include "desktop/app_action_collection.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>

AppActionCollection::AppActionCollection(Options options, QObject* parent) : QObject(parent), m_options(options) {
    // Starts hidden and without text; setAvailableUpdate supplies both once a version is known.
    if (m_options.updatesEnabled)
        _add(AppCommand::changelog, "update_available", QString(), "system-software-update")->setVisible(false);
    _add(AppCommand::showFullWindow, "open", tr("Open Tandry Text"), "");
    _add(AppCommand::preferences, "settings", tr("Settings\u2026"), "preferences-system")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    if (m_options.updatesEnabled)
        _add(AppCommand::checkForUpdates, "check_updates", tr("Check for Updates\u2026"), "system-software-update");
    _add(AppCommand::documentation, "docs", tr("Documentation"), "help-contents")
        ->setShortcut(QKeySequence(Qt::Key_F1));
    _add(AppCommand::welcome, "welcome", tr("Welcome to Tandry Text"), "");
    _add(AppCommand::about, "about", tr("About Tandry Text"), "help-about");
    _add(AppCommand::quit, "quit", tr("Quit Tandry Text"), "application-exit");

    if (m_options.launchAtLoginSupported) {
        // Built without _add, so it has no command: it is not in m_actions, action() cannot return
        // it, and a click does not emit commandTriggered.
        m_launchAtLogin = new QAction(tr("Launch at Login"), this);
        m_launchAtLogin->setObjectName(QStringLiteral("launch_at_login"));
        m_launchAtLogin->setCheckable(true);
        m_launchAtLogin->setChecked(m_options.launchAtLoginChecked);
        // Uses triggered, not toggled: setChecked emits toggled but not triggered, so putting the
        // mark back cannot run this handler again.
        connect(m_launchAtLogin, &QAction::triggered, this, [this] {
            // Clicking flips the mark at once; it has to show the real state,
            // which arrives later through setLaunchAtLoginChecked.
            m_launchAtLogin->setChecked(m_options.launchAtLoginChecked);
            Q_EMIT launchAtLoginToggled(!m_options.launchAtLoginChecked);
        });
    }
}

AppActionCollection::~AppActionCollection() = default;

QAction* AppActionCollection::_add(AppCommand command, const char* key, const QString& text, const char* themeIcon) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(key));
    // The first character is read unchecked, so an action without an icon passes "" and never
    // null.
    if (*themeIcon)
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(themeIcon)));
    // Shortcuts work in the window that shows the action (the editor), never
    // from the tray menu, so menus do not advertise them.
    action->setShortcutVisibleInContextMenu(false);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] { Q_EMIT commandTriggered(command); });
    m_actions.append({command, action});
    return action;
}

QAction* AppActionCollection::action(AppCommand command) const {
    for (const auto& [candidate, action] : m_actions) {
        if (candidate == command)
            return action;
    }
    return nullptr;
}

QAction* AppActionCollection::find(const QString& key) const {
    if (m_launchAtLogin && key == m_launchAtLogin->objectName())
        return m_launchAtLogin;
    for (const auto& entry : m_actions) {
        if (entry.second->objectName() == key)
            return entry.second;
    }
    return nullptr;
}

void AppActionCollection::setAvailableUpdate(const std::optional<QString>& version) {
    // Past this check updates are enabled, so the constructor has made the changelog action and
    // the lookup below cannot give null. Repeating the same version emits nothing.
    if (!m_options.updatesEnabled || version == m_availableUpdate)
        return;
    m_availableUpdate = version;
    QAction* entry = action(AppCommand::changelog);
    entry->setText(version ? tr("Update available (%1)\u2026").arg(*version) : QString());
    entry->setVisible(version.has_value());
    Q_EMIT availableUpdateChanged();
}

void AppActionCollection::setLaunchAtLoginChecked(bool checked) {
    if (!m_launchAtLogin)
        return;
    // The stored state is what the click handler restores and negates: with false stored, a click
    // leaves the mark off and asks for true.
    m_options.launchAtLoginChecked = checked;
    m_launchAtLogin->setChecked(checked);
}
