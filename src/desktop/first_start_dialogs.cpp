/*
 * Runs the start-up dialogs strictly in turn, so the launch-at-login offer waits until onboarding
 * has closed. The actions object may go away while a dialog or a query is pending, which ends the
 * sequence without touching the settings.
 */
#include "desktop/first_start_dialogs.h"

#include "desktop/app_actions.h"
#include "desktop/startup_enabled_notifier.h"
#include "platform/startup_service.h"
#include "state/app_settings_notifier.h"

#include <QPointer>

QCoro::Task<> FirstStartDialogs::run(Dependencies deps) {
    QPointer<AppActions> actions(&deps.actions);
    if (!deps.settings.value().hasCompletedOnboarding) {
        co_await deps.actions.showOnboarding();
        if (!actions)
            co_return;
    }
    co_await maybePromptLaunchAtLogin(deps);
}

QCoro::Task<> FirstStartDialogs::maybePromptLaunchAtLogin(Dependencies deps) {
    QPointer<AppActions> actions(&deps.actions);
    if (!co_await deps.startup.isSupported() || !actions)
        co_return;
    AppSettingsNotifier& settings = deps.settings;
    // A count of 1 still lets the offer through; at 2 it stops even if the user never dismissed
    // it.
    if (settings.value().launchAtLoginPromptDismissed || settings.value().launchAtLoginPromptCount >= 2)
        co_return;
    const bool enabled = co_await deps.startup.isEnabled();
    if (enabled || !actions)
        co_return;
    // Counted as it opens: a start without a prompt to show uses up nothing.
    const std::function<void()> countPrompt = [&settings] { settings.recordLaunchAtLoginPrompt(); };
    const std::optional<LaunchAtLoginChoice> choice = co_await deps.actions.showLaunchAtLoginPrompt(countPrompt);
    if (!actions || !choice)
        co_return;
    if (*choice == LaunchAtLoginChoice::enable) {
        QPointer<StartupEnabledNotifier> startupEnabled(&deps.startupEnabled);
        co_await deps.startupEnabled.setEnabled(true);
        // Also dismissed after accepting, so that switching launch at login off later does not
        // bring the offer back.
        if (startupEnabled)
            settings.dismissLaunchAtLoginPrompt();
    } else if (*choice == LaunchAtLoginChoice::dontAskAgain) {
        settings.dismissLaunchAtLoginPrompt();
    }
}
