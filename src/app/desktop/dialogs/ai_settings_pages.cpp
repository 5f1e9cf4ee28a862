/*
 * Builds the two AI pages of the preferences from objects borrowed from the application's state,
 * which must outlive them, and gives both the same margins.
 */
#include "app/desktop/dialogs/ai_settings_pages.h"

#include "app/desktop/dialogs/desktop_dialogs.h"
#include "state/app_state.h"
#include "ui/preferences/ai/ai_settings_view.h"
#include "ui/preferences/ai/usage_settings_view.h"

#include <QLayout>

namespace {

// The preferences window's pages keep the same distance from its edges.
QWidget* withPageMargins(QWidget* page) {
    // A page without a layout is returned unchanged. The order is left, top, right, bottom, so
    // only the top differs, with 16 instead of 24.
    if (QLayout* layout = page->layout())
        layout->setContentsMargins(24, 16, 24, 24);
    return page;
}

} // namespace

QWidget* makeAiSettingsPage(const DesktopDialogsContext& context, QWidget* parent) {
    AppState& state = context.state;
    return withPageMargins(new AiSettingsView(
        {state.modelConfig(), state.apiKeys(), state.modelDiscovery(), state.pricingCatalog(), state.pricingSource()},
        parent));
}

QWidget* makeUsageSettingsPage(const DesktopDialogsContext& context, QWidget* parent) {
    AppState& state = context.state;
    return withPageMargins(new UsageSettingsView(state.usageRecorder(), state.clock(), parent));
}
