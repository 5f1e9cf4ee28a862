#pragma once

#include <QWidget>

class AppSettingsNotifier;
class QButtonGroup;
class QCheckBox;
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
                        StartupEnabledNotifier& startupEnabled, const UpdateConfig& updates,
                        QWidget* parent = nullptr);

    QButtonGroup* themeChoice() const { return m_theme; }
    QCheckBox* autoPasteSwitch() const { return m_autoPaste; }
    QComboBox* positionMenu() const { return m_position; }
    QCheckBox* vimModeSwitch() const { return m_vimMode; }
    // Null until launch at login is known to be supported.
    QCheckBox* launchAtLoginSwitch() const { return m_launchAtLogin; }
    // Null when this copy does not check for updates itself.
    QCheckBox* updateCheckSwitch() const { return m_updateCheck; }

private:
    void _sync();
    void _syncStartup();

    AppSettingsNotifier& m_settings;
    StartupSupportedNotifier& m_startupSupported;
    StartupEnabledNotifier& m_startupEnabled;
    QVBoxLayout* m_layout;
    QButtonGroup* m_theme;
    QCheckBox* m_autoPaste;
    QComboBox* m_position;
    QCheckBox* m_vimMode;
    QWidget* m_startupGroup = nullptr;
    QCheckBox* m_launchAtLogin = nullptr;
    QCheckBox* m_updateCheck = nullptr;
    int m_startupInsertIndex = 0;
};
