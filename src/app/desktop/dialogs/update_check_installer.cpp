/*
 * Fills the dialogs' update check slot with a callback that holds references to the state and the
 * actions themselves, not to `context`, so both must outlive `dialogs`.
 */
#include "app/desktop/dialogs/desktop_dialogs.h"

#include "state/app_state.h"
#include "ui/dialogs/update_check_dialogs.h"

void installUpdateCheckDialog(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context) {
    AppState& state = context.state;
    AppActions& actions = context.actions;
    dialogs.updateCheck = [&state, &actions](QWidget* parent) -> QCoro::Task<void> {
        return runUpdateCheck(parent, state.updateService(), [&actions] { actions.openChangelog(); });
    };
}
