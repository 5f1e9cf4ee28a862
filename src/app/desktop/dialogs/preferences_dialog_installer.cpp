#include "app/desktop/dialogs/desktop_dialogs.h"

void installPreferencesDialog(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context) {
    Q_UNUSED(dialogs);
    Q_UNUSED(context);
}
