/*
 * Fills four entries of the dialog set with functions that open their dialog when called;
 * installing shows nothing. The functions outlast the context reference, so they capture the
 * state, the status and the small functions themselves, never the context.
 */
#include "app/desktop/dialogs/desktop_dialogs.h"

#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/accessibility_required_dialog.h"
#include "ui/dialogs/launch_at_login_prompt_dialog.h"
#include "ui/dialogs/onboarding_dialog.h"

#include <QPointer>

void installInformationDialogs(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context) {
    AppState& state = context.state;
    // A guarded pointer, because the link functions are copied into dialogs: once the actions are
    // destroyed, a click does nothing.
    const QPointer<AppActions> actions(&context.actions);
    const std::function<void()> openDocumentation = [actions] {
        if (actions)
            actions->openDocumentation();
    };
    const std::function<void()> openWebsite = [actions] {
        if (actions)
            actions->openWebsite();
    };

    dialogs.onboarding = [&state, openDocumentation](QWidget* parent) {
        return showOnboardingDialog(parent, state.appSettings(), openDocumentation);
    };
    dialogs.about = [&state, openDocumentation, openWebsite](QWidget* parent) {
        return showAboutAppDialog(parent, state.appVersion(), AboutDialog::Links{openDocumentation, openWebsite});
    };
    dialogs.launchAtLoginPrompt = [](QWidget* parent) { return showLaunchAtLoginPromptDialog(parent); };
    AccessibilityStatusNotifier& status = context.accessibilityStatus;
    // The opener is copied into the closure, while status stays a reference to an object the
    // application owns.
    dialogs.accessibilityRequired = [&status, open = context.openAccessibilitySettings](QWidget* parent) {
        return showAccessibilityRequiredDialog(parent, status, open);
    };
}
