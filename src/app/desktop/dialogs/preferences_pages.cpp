#include "app/desktop/dialogs/preferences_pages.h"

#include "app/desktop/dialogs/ai_settings_pages.h"
#include "app/desktop/dialogs/desktop_dialogs.h"
#include "platform/desktop_shortcut_store.h"
#include "platform/global_hotkey.h"
#include "state/app_state.h"
#include "transforms/transform_executor.h"
#include "ui/preferences/general_settings_page.h"
#include "ui/preferences/hotkey_settings_page.h"
#include "ui/preferences/transform_settings_page.h"

#include <QCoreApplication>

namespace {

QString title(const char* text) {
    return QCoreApplication::translate("PreferencesDialog", text);
}

// Asks the window system whether a recorded chord could be grabbed: a
// short-lived grab under an identifier of its own, released at once. While a
// chord dialog is open the application's own hotkeys are released, so a
// refusal means another program holds the chord.
QCoro::Task<std::optional<QString>> probeHotkey(HotkeyChord chord) {
    std::unique_ptr<GlobalHotkey> facility = GlobalHotkey::forPlatform();
    const HotkeyChord probe = HotkeyChord::create(chord.key, chord.modifiers, chord.scope);
    QCoro::Task<Result<std::monostate>> grabbing = facility->registerHotkey(probe, [] {});
    const Result<std::monostate> grabbed = co_await std::move(grabbing);
    if (grabbed) {
        QCoro::Task<> releasing = facility->unregisterHotkey(probe);
        co_await std::move(releasing);
        co_return std::nullopt;
    }
    // Systems without global grabs refuse every chord; only a chord that
    // another program holds is worth telling the user about.
    if (grabbed.error() == QLatin1StringView(kHotkeyTakenMessage))
        co_return grabbed.error();
    co_return std::nullopt;
}

QWidget* generalPage(const DesktopDialogsContext& context, QWidget* parent) {
    AppState& state = context.state;
    return new GeneralSettingsView(state.appSettings(), context.startupSupported, context.startupEnabled,
                                   state.updateConfig(), parent);
}

QWidget* transformsPage(const DesktopDialogsContext& context, QWidget* parent) {
    AppState& state = context.state;
    // The executor is asked at each try: it reads the settings of that moment.
    const TransformRunStarter startRun = [app = &state](const TransformDefinition& definition, const QString& text) {
        return app->transformExecutor().execute(definition, text);
    };
    return new TransformsSettingsView(state.customPresets(), state.userCommands(), state.appSettings(),
                                      pickReferenceFile, {startRun, pickFolder}, parent);
}

QWidget* hotkeysPage(const DesktopDialogsContext& context, QWidget* parent) {
    AppState& state = context.state;
    return new HotkeysSettingsView(HotkeysSettingsView::Holders{state.appSettings(), state.transformHotkeys(),
                                                                state.allTransforms(), state.hotkeyRecordingActive()},
                                   probeHotkey, parent, DesktopShortcutStore::forPlatform());
}

} // namespace

const QList<PreferencesPage>& preferencesPages() {
    // Built on first use, when translations are installed.
    static const QList<PreferencesPage> pages{
        {{QStringLiteral("general"), title("General"), AppIcon::tune}, generalPage},
        {{QStringLiteral("ai"), title("AI Models"), AppIcon::sparkle}, makeAiSettingsPage},
        {{QStringLiteral("transforms"), title("Transforms"), AppIcon::bolt}, transformsPage},
        {{QStringLiteral("hotkeys"), title("Hotkeys"), AppIcon::keyboard}, hotkeysPage},
        {{QStringLiteral("usage"), title("Usage & Costs"), AppIcon::chart}, makeUsageSettingsPage},
    };
    return pages;
}
