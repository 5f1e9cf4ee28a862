/*
 * Puts the application's shared actions on a tray icon and sends clicks back to them. init()
 * builds the icon and dispose() takes it down; in between, a change of the available update
 * refreshes the tooltip and rebuilds the menu. The order of the menu comes from _entries() alone,
 * which feeds the real menu, its plain description in menuItems() and the lookup by key. A null
 * m_icon stands for "not installed" throughout.
 */
#include "desktop/tray_service.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QSaveFile>

namespace {

Q_LOGGING_CATEGORY(lcTray, "tandry.tray")

const QString kAppName = QStringLiteral("Tandry Text");
// Long enough to read two sentences.
constexpr int kNotificationMs = 15000;

} // namespace

TrayService::TrayService(AppActionCollection& actions, Options options, QObject* parent)
    : QObject(parent), m_actions(actions), m_options(std::move(options)) {}

TrayService::~TrayService() {
    dispose();
}

void TrayService::init() {
    // A second call changes nothing; after dispose() the pointer is null again, so a new icon can
    // be installed.
    if (m_icon)
        return;
    m_icon = new QSystemTrayIcon();
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayService::_onActivated);

    m_iconPath = _extractTrayIcon();
    const QIcon icon = m_iconPath.isEmpty() ? QIcon() : QIcon(m_iconPath);
    // The last resort (the executable's own path) only carries an icon on
    // Windows; an icon that cannot be read counts as no icon.
    if (icon.isNull() || icon.availableSizes().isEmpty())
        qCWarning(lcTray).noquote()
            << "[Tandry Text] Tray icon could not be extracted; the menu bar item may not appear.";
    else
        m_icon->setIcon(icon);

    m_icon->setToolTip(toolTip());
    _setMenu();
    connect(&m_actions, &AppActionCollection::availableUpdateChanged, this, &TrayService::_onAvailableUpdateChanged);
    m_icon->show();
}

void TrayService::_onAvailableUpdateChanged() {
    if (!m_icon)
        return;
    m_icon->setToolTip(toolTip());
    _setMenu();
}

bool TrayService::showNotification(const QString& title, const QString& text) {
    // True means only that the message was handed to the tray, not that the user saw it.
    if (!m_icon || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    m_icon->showMessage(title, text, m_icon->icon(), kNotificationMs);
    return true;
}

void TrayService::onTrayMenuItemClick(const TrayMenuItem& item) {
    // Separators carry an empty key, and an action without an object name would match it.
    if (item.key.isEmpty())
        return;
    for (QAction* action : _entries()) {
        if (action && action->objectName() == item.key) {
            action->trigger();
            // Leaves at once, because the triggered action may have changed or disposed of the
            // menu.
            return;
        }
    }
}

void TrayService::dispose() {
    if (m_icon) {
        // Both connections go first: the icon lives on until the event loop deletes it, and a
        // later init() would otherwise connect the update signal twice.
        disconnect(m_icon, nullptr, this, nullptr);
        disconnect(&m_actions, nullptr, this, nullptr);
        m_icon->hide();
        m_icon->setContextMenu(nullptr);
        m_icon->deleteLater();
        // Cleared by hand, since a QPointer becomes null only when the deferred deletion really
        // happens.
        m_icon = nullptr;
    }
    if (m_menu) {
        m_menu->deleteLater();
        m_menu = nullptr;
    }
}

QString TrayService::toolTip() const {
    if (m_actions.availableUpdate())
        return kAppName + QStringLiteral(" \u2014 update available");
    return kAppName;
}

// With an update, an update check and a launch action there are 13 entries, 4 of them separators;
// with none of the three, 9 entries and 3 separators remain.
QList<QAction*> TrayService::_entries() const {
    QList<QAction*> entries;
    if (m_actions.availableUpdate())
        entries << m_actions.action(AppCommand::changelog) << nullptr;
    entries << m_actions.action(AppCommand::showFullWindow) << nullptr << m_actions.action(AppCommand::preferences);
    if (QAction* check = m_actions.action(AppCommand::checkForUpdates))
        entries << check;
    if (QAction* launch = m_actions.launchAtLogin())
        entries << launch;
    entries << nullptr << m_actions.action(AppCommand::documentation) << m_actions.action(AppCommand::welcome)
            << m_actions.action(AppCommand::about) << nullptr << m_actions.action(AppCommand::quit);
    return entries;
}

QList<TrayMenuItem> TrayService::menuItems() const {
    QList<TrayMenuItem> items;
    for (const QAction* action : _entries()) {
        if (!action) {
            items.append({QString(), TrayMenuItem::Kind::separator, QString(), false, false});
            continue;
        }
        items.append({action->objectName(),
                      action->isCheckable() ? TrayMenuItem::Kind::checkbox : TrayMenuItem::Kind::normal, action->text(),
                      action->isChecked(), action->isEnabled()});
    }
    return items;
}

QString TrayService::_extractTrayIcon() const {
    const QString installed =
        !m_options.installedIconPath.isEmpty()
            ? m_options.installedIconPath
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources/tray_icon.ico"));
    if (QFileInfo(installed).isFile())
        return installed;

    const QString resource = !m_options.packagedIconResource.isEmpty() ? m_options.packagedIconResource
                                                                       : QStringLiteral(":/assets/tray_icon.ico");
    const QString extracted = !m_options.extractedIconPath.isEmpty()
                                  ? m_options.extractedIconPath
                                  : QDir(QDir::tempPath()).filePath(QStringLiteral("tandry_text_tray.ico"));
    // Tray hosts read the icon from a file, so the packaged copy is written
    // out, replacing whatever an older run left there.
    QFile source(resource);
    if (source.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = source.readAll();
        QSaveFile target(extracted);
        // QSaveFile replaces the target only in commit(), so a failed or short write keeps the
        // older file and falls through to the last resort.
        if (!bytes.isEmpty() && target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() &&
            target.commit())
            return extracted;
    }
    return QCoreApplication::applicationFilePath();
}

void TrayService::_setMenu() {
    if (!m_icon)
        return;
    // The menu does not own the shared actions, so deleting it leaves them alive; only its
    // separators go with it.
    auto* menu = new QMenu();
    for (QAction* action : _entries()) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator()->setEnabled(false);
    }
    // The icon gets the new menu before the old one is released, so it never points at a deleted
    // menu.
    m_icon->setContextMenu(menu);
    // The old menu may be the one that was just clicked; let it finish first.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
}

void TrayService::_onActivated(QSystemTrayIcon::ActivationReason reason) {
    // A left click opens the window; the right click's menu is shown by the
    // tray itself.
    if (reason == QSystemTrayIcon::Trigger)
        m_actions.action(AppCommand::showFullWindow)->trigger();
}
