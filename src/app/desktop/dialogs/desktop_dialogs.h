#pragma once

#include "desktop/app_actions.h"

#include <functional>

class AccessibilityStatusNotifier;
class AppState;
class HotkeyService;
class StartupEnabledNotifier;
class StartupSupportedNotifier;
class TrayService;

// What the tray application hands to the dialogs it installs into its actions.
// Everything here outlives the dialogs (the application owns it).
struct DesktopDialogsContext {
    AppState& state;
    AppActions& actions;
    StartupSupportedNotifier& startupSupported;
    StartupEnabledNotifier& startupEnabled;
    AccessibilityStatusNotifier& accessibilityStatus;
    // Made once the application starts; null before that.
    std::function<HotkeyService*()> hotkeys;
    std::function<TrayService*()> tray;
    // Opens the system's accessibility settings (the permission card's "Grant access").
    std::function<QCoro::Task<>()> openAccessibilitySettings;
};

// Each installer fills in its dialogs; the application calls them all.
void installPreferencesDialog(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context);
void installUpdateCheckDialog(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context);
void installInformationDialogs(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context);

inline AppActions::Dialogs makeDesktopDialogs(const DesktopDialogsContext& context) {
    AppActions::Dialogs dialogs;
    installPreferencesDialog(dialogs, context);
    installUpdateCheckDialog(dialogs, context);
    installInformationDialogs(dialogs, context);
    return dialogs;
}
