#pragma once

#include <QList>
#include <QWidget>
#include <utility>

class AppSettingsNotifier;
struct AppSettings;
class QButtonGroup;
class QAbstractButton;
class QComboBox;
class QVBoxLayout;
class StartupEnabledNotifier;
class StartupSupportedNotifier;
class UpdateConfig;

// The General section: theme, auto-paste, palette position, Vim mode,
// launch at login (where supported) and automatic update checks (direct
// downloads only). Every change is applied and stored at once.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(AppSettingsNotifier& settings, StartupSupportedNotifier& startupSupported,
                        StartupEnabledNotifier& startupEnabled, const UpdateConfig& updates, QWidget* parent = nullptr);

    QButtonGroup* themeChoice() const { return m_theme; }
    QAbstractButton* autoPasteSwitch() const { return m_autoPaste; }
    QComboBox* positionMenu() const { return m_position; }
    QAbstractButton* vimModeSwitch() const { return m_vimMode; }
    // Null until launch at login is known to be supported.
    QAbstractButton* launchAtLoginSwitch() const { return m_launchAtLogin; }
    // Null when this copy does not check for updates itself.
    QAbstractButton* updateCheckSwitch() const { return m_updateCheck; }

private:
    void _sync();
    void _syncStartup();
    // A switch that shows one boolean setting and writes it when toggled.
    QAbstractButton* bindSwitch(bool AppSettings::*field);

    AppSettingsNotifier& m_settings;
    StartupSupportedNotifier& m_startupSupported;
    StartupEnabledNotifier& m_startupEnabled;
    QVBoxLayout* m_layout;
    QButtonGroup* m_theme;
    QAbstractButton* m_autoPaste;
    QComboBox* m_position;
    QAbstractButton* m_vimMode;
    QWidget* m_startupGroup = nullptr;
    QAbstractButton* m_launchAtLogin = nullptr;
    QAbstractButton* m_updateCheck = nullptr;
    int m_startupInsertIndex = 0;
    QList<std::pair<QAbstractButton*, bool AppSettings::*>> m_switches;
};
