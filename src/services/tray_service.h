#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>

class QAction;

// One entry of the tray's context menu.
struct TrayMenuItem {
    enum class Kind { normal, checkbox, separator };

    // Dispatch key ("open", "settings", ...); empty for separators.
    QString key;
    Kind kind = Kind::normal;
    QString label;
    bool checked = false;
    // Separators are the only disabled entries.
    bool enabled = true;

    bool operator==(const TrayMenuItem&) const = default;
};

// The tray icon with its tooltip and context menu. Every menu entry and the
// left click on the icon are handed to callbacks supplied by the application
// controller; the service itself only knows what to show.
class TrayService final : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onOpen;
        std::function<void()> onPreferences;
        std::function<void()> onCheckForUpdates;
        std::function<void()> onDocumentation;
        std::function<void()> onWelcome;
        std::function<void()> onAbout;
        std::function<void()> onQuit;
        std::function<void()> onUpdateAvailable;
        // Only builds that update themselves offer update items.
        bool updatesEnabled = false;
        std::optional<QString> availableUpdateVersion;
        bool launchAtLoginSupported = false;
        // Called with the state the user asks for; the checkmark follows only
        // when the new state comes back through setLaunchAtLoginChecked.
        std::function<void(bool)> onLaunchAtLoginToggled;
        bool launchAtLoginChecked = false;

        // Where the icon comes from; empty means the installed defaults: the
        // file "resources/tray_icon.ico" beside the executable, the packaged
        // ":/assets/tray_icon.ico", and its copy "tandry_text_tray.ico" in the
        // system's temporary folder.
        QString installedIconPath;
        QString packagedIconResource;
        QString extractedIconPath;
    };

    explicit TrayService(Options options, QObject* parent = nullptr);
    ~TrayService() override;

    // Installs the icon, tooltip and menu and starts listening to icon clicks.
    void init();
    // Shows or removes the update entry (builds with updates only).
    void setAvailableUpdate(const std::optional<QString>& version);
    void setLaunchAtLoginChecked(bool checked);
    // A short notice from the icon (nothing happens without an icon).
    void showMessage(const QString& title, const QString& message);
    // Dispatches a menu click by the item's key; unknown keys do nothing.
    void onTrayMenuItemClick(const TrayMenuItem& item);
    // Stops listening and removes the icon. Safe to call more than once.
    void dispose();

    // The entries of the menu as it is now, top to bottom.
    QList<TrayMenuItem> menuItems() const { return _buildMenu(); }
    QString toolTip() const;
    // The installed icon and its menu; null before init() and after dispose().
    QSystemTrayIcon* trayIcon() const { return m_icon; }
    QMenu* contextMenu() const { return m_menu; }
    // The file the icon was loaded from (empty before init()).
    const QString& iconPath() const { return m_iconPath; }

private:
    QList<TrayMenuItem> _buildMenu() const;
    QString _extractTrayIcon() const;
    // Replaces the context menu by a fresh one built from the current state.
    void _setMenu();
    void _onActivated(QSystemTrayIcon::ActivationReason reason);
    void _onActionTriggered(QAction* action, const TrayMenuItem& item);

    Options m_options;
    // Both are deleted later, never on the spot: a menu click or an icon
    // click may be what disposes of them.
    QPointer<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    QString m_iconPath;
};
