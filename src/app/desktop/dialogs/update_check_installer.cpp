#include "app/desktop/dialogs/desktop_dialogs.h"

void installUpdateCheckDialog(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context) {
    Q_UNUSED(dialogs);
    Q_UNUSED(context);
}
