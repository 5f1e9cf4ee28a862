#include "app/desktop/dialogs/ai_settings_pages.h"

#include "app/desktop/dialogs/desktop_dialogs.h"

QWidget* makeAiSettingsPage(const DesktopDialogsContext& context, QWidget* parent) {
    Q_UNUSED(context);
    Q_UNUSED(parent);
    return nullptr;
}

QWidget* makeUsageSettingsPage(const DesktopDialogsContext& context, QWidget* parent) {
    Q_UNUSED(context);
    Q_UNUSED(parent);
    return nullptr;
}
