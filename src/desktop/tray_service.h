#pragma once

#include "desktop/app_action_collection.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

class QAction;

// One entry of the tray's context menu.
struct TrayMenuItem {
    enum class Kind { normal, checkbox, separator };

    // The action's key ("open", "settings", ...); empty for separators.
    QString key;
    Kind kind = Kind::normal;
    QString label;
    bool checked = false;
    // Separators are the only disabled entries.
    bool enabled = true;

    bool operator==(const TrayMenuItem&) const = default;
};

// The tray icon with its tooltip and context menu. The menu shows the
// application's shared actions; a left click on the icon triggers "Open".
// The service itself only knows where each action goes.
class TrayService final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Where the icon comes from; empty means the installed defaults: the
        // file "resources/tray_icon.ico" beside the executable, the packaged
        // ":/assets/tray_icon.ico", and its copy "tandry_text_tray.ico" in the
        // system's temporary folder.
        QString installedIconPath;
        QString packagedIconResource;
        QString extractedIconPath;
    };

    explicit TrayService(AppActionCollection& actions, Options options = {}, QObject* parent = nullptr);
    ~TrayService() override;

    // Installs the icon, tooltip and menu and starts listening to icon clicks.
    void init();
    // A short notice from the icon: through the desktop's notification
    // service, or as a balloon beside the icon where there is none. False
    // when there is no icon or no system tray to show it.
    bool showNotification(const QString& title, const QString& text);
    // Triggers the menu entry with the item's key; keys not in the menu do nothing.
    void onTrayMenuItemClick(const TrayMenuItem& item);
    // Stops listening and removes the icon. Safe to call more than once.
    void dispose();

    // The entries of the menu as it is now, top to bottom.
    QList<TrayMenuItem> menuItems() const;
    QString toolTip() const;
    // The installed icon and its menu; null before init() and after dispose().
    QSystemTrayIcon* trayIcon() const { return m_icon; }
    QMenu* contextMenu() const { return m_menu; }
    // The file the icon was loaded from (empty before init()).
    const QString& iconPath() const { return m_iconPath; }

private:
    // The menu's actions top to bottom, null for a separator.
    QList<QAction*> _entries() const;
    QString _extractTrayIcon() const;
    // Replaces the context menu by a fresh one built from the current state.
    void _setMenu();
    void _onActivated(QSystemTrayIcon::ActivationReason reason);
    void _onAvailableUpdateChanged();

    AppActionCollection& m_actions;
    Options m_options;
    // Both are deleted later, never on the spot: a menu click or an icon
    // click may be what disposes of them.
    QPointer<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    QString m_iconPath;
};
