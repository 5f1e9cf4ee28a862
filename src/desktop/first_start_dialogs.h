#pragma once

#include <QCoroTask>

class AppActions;
class AppSettingsNotifier;
class StartupEnabledNotifier;
class StartupService;

// The dialogs of the first starts, over the full window: onboarding until it
// was completed once, then the offer to launch at login (on two starts at most,
// never again once dismissed, and only where launching at login is supported
// and not yet on).
class FirstStartDialogs final {
public:
    struct Dependencies {
        AppActions& actions;
        AppSettingsNotifier& settings;
        StartupService& startup;
        StartupEnabledNotifier& startupEnabled;
    };

    // The caller keeps everything alive until the returned task ends.
    static QCoro::Task<> run(Dependencies dependencies);

private:
    static QCoro::Task<> maybePromptLaunchAtLogin(Dependencies dependencies);
};
