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

TrayMenuItem entry(const char* key, const QString& label) {
    return TrayMenuItem{QString::fromLatin1(key), TrayMenuItem::Kind::normal, label, false, true};
}

TrayMenuItem separator() {
    return TrayMenuItem{QString(), TrayMenuItem::Kind::separator, QString(), false, false};
}

} // namespace

TrayService::TrayService(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

TrayService::~TrayService() {
    dispose();
}

void TrayService::init() {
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
    m_icon->show();
}

void TrayService::setAvailableUpdate(const std::optional<QString>& version) {
    if (!m_options.updatesEnabled || version == m_options.availableUpdateVersion)
        return;
    m_options.availableUpdateVersion = version;
    if (m_icon)
        m_icon->setToolTip(toolTip());
    _setMenu();
}

void TrayService::setLaunchAtLoginChecked(bool checked) {
    if (!m_options.launchAtLoginSupported || checked == m_options.launchAtLoginChecked)
        return;
    m_options.launchAtLoginChecked = checked;
    _setMenu();
}

bool TrayService::showNotification(const QString& title, const QString& text) {
    if (!m_icon || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    m_icon->showMessage(title, text, m_icon->icon(), kNotificationMs);
    return true;
}

void TrayService::onTrayMenuItemClick(const TrayMenuItem& item) {
    static const QList<std::pair<QStringView, AppCommand>> commands = {
        {u"update_available", AppCommand::changelog}, {u"open", AppCommand::showFullWindow},
        {u"settings", AppCommand::preferences},       {u"check_updates", AppCommand::checkForUpdates},
        {u"docs", AppCommand::documentation},         {u"welcome", AppCommand::welcome},
        {u"about", AppCommand::about},                {u"quit", AppCommand::quit},
    };
    if (item.key == u"launch_at_login") {
        if (m_options.onLaunchAtLoginToggled)
            m_options.onLaunchAtLoginToggled(!m_options.launchAtLoginChecked);
        return;
    }
    for (const auto& [key, command] : commands) {
        if (item.key == key) {
            if (m_options.onCommand)
                m_options.onCommand(command);
            return;
        }
    }
}

void TrayService::dispose() {
    if (m_icon) {
        disconnect(m_icon, nullptr, this, nullptr);
        m_icon->hide();
        m_icon->setContextMenu(nullptr);
        m_icon->deleteLater();
        m_icon = nullptr;
    }
    if (m_menu) {
        m_menu->deleteLater();
        m_menu = nullptr;
    }
}

QString TrayService::toolTip() const {
    if (m_options.updatesEnabled && m_options.availableUpdateVersion)
        return kAppName + QStringLiteral(" \u2014 update available");
    return kAppName;
}

QList<TrayMenuItem> TrayService::_buildMenu() const {
    QList<TrayMenuItem> items;
    if (m_options.updatesEnabled && m_options.availableUpdateVersion) {
        items << entry("update_available", QStringLiteral("Update available (") + *m_options.availableUpdateVersion +
                                               QStringLiteral(")\u2026"));
        items << separator();
    }
    items << entry("open", QStringLiteral("Open Tandry Text"));
    items << separator();
    items << entry("settings", QStringLiteral("Settings\u2026"));
    if (m_options.updatesEnabled)
        items << entry("check_updates", QStringLiteral("Check for Updates\u2026"));
    if (m_options.launchAtLoginSupported) {
        TrayMenuItem launch = entry("launch_at_login", QStringLiteral("Launch at Login"));
        launch.kind = TrayMenuItem::Kind::checkbox;
        launch.checked = m_options.launchAtLoginChecked;
        items << launch;
    }
    items << separator();
    items << entry("docs", QStringLiteral("Documentation"));
    items << entry("welcome", QStringLiteral("Welcome to Tandry Text"));
    items << entry("about", QStringLiteral("About Tandry Text"));
    items << separator();
    items << entry("quit", QStringLiteral("Quit Tandry Text"));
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
        if (!bytes.isEmpty() && target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() &&
            target.commit())
            return extracted;
    }
    return QCoreApplication::applicationFilePath();
}

void TrayService::_setMenu() {
    if (!m_icon)
        return;
    auto* menu = new QMenu();
    for (const TrayMenuItem& item : _buildMenu()) {
        if (item.kind == TrayMenuItem::Kind::separator) {
            menu->addSeparator()->setEnabled(false);
            continue;
        }
        QAction* action = menu->addAction(item.label);
        action->setData(item.key);
        action->setEnabled(item.enabled);
        if (item.kind == TrayMenuItem::Kind::checkbox) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        connect(action, &QAction::triggered, this, [this, action, item] { _onActionTriggered(action, item); });
    }
    m_icon->setContextMenu(menu);
    // The old menu may be the one that was just clicked; let it finish first.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
}

void TrayService::_onActivated(QSystemTrayIcon::ActivationReason reason) {
    // A left click opens the window; the right click's menu is shown by the
    // tray itself.
    if (reason == QSystemTrayIcon::Trigger && m_options.onCommand)
        m_options.onCommand(AppCommand::showFullWindow);
}

void TrayService::_onActionTriggered(QAction* action, const TrayMenuItem& item) {
    // Clicking a checkable entry flips its mark at once; the mark has to show
    // the real state, which arrives later through setLaunchAtLoginChecked.
    if (action->isCheckable())
        action->setChecked(item.checked);
    onTrayMenuItemClick(item);
}

