#pragma once

class AppActionCollection;
class AppSettingsNotifier;
class FullWindowController;
class FullWindowScreen;
class ModelConfigNotifier;
class RecentHistoryNotifier;
class UpdateScheduler;

// What the full-window editor shows besides its controller's state: the model
// tier selector in the app bar, the update banner and the history list.
struct FullWindowSources {
    FullWindowController& controller;
    AppSettingsNotifier& settings;
    ModelConfigNotifier& modelConfig;
    UpdateScheduler& updates;
    RecentHistoryNotifier& history;
    // The application's shared actions, shown by the app bar; the banner's
    // "What's new" link opens the changelog through them.
    AppActionCollection& actions;
};

// Builds the editor screen with every part in place and bound: the tier
// selector follows the highlighted transform, the banner follows the update
// schedule, and a chosen history record is loaded into the panes.
FullWindowScreen* buildFullWindowScreen(const FullWindowSources& sources);
