#include "app/desktop/dialogs/ai_settings_pages.h"
#include "app/desktop/dialogs/desktop_dialogs.h"

#include "platform/global_hotkey.h"
#include "state/app_state.h"
#include "ui/preferences/general_settings_page.h"
#include "ui/preferences/hotkey_settings_page.h"
#include "ui/preferences/preferences_dialog.h"
#include "ui/preferences/transform_settings_page.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>

namespace {

// Off unless asked for (QT_LOGGING_RULES="tandry.perf.debug=true").
Q_LOGGING_CATEGORY(lcPreferencesPerf, "tandry.perf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPreferences, "tandry.preferences", QtInfoMsg)

const char* categoryName(PreferencesCategory category) {
    switch (category) {
    case PreferencesCategory::general:
        return "general";
    case PreferencesCategory::ai:
        return "ai";
    case PreferencesCategory::transforms:
        return "transforms";
    case PreferencesCategory::hotkeys:
        return "hotkeys";
    case PreferencesCategory::usage:
        return "usage";
    }
    return "?";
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

QWidget* makePage(const DesktopDialogsContext& context, PreferencesCategory category, QWidget* parent) {
    AppState& state = context.state;
    switch (category) {
    case PreferencesCategory::general:
        return new GeneralSettingsView(state.appSettings(), context.startupSupported, context.startupEnabled,
                                       state.updateConfig(), parent);
    case PreferencesCategory::ai:
        return makeAiSettingsPage(context, parent);
    case PreferencesCategory::transforms:
        return new TransformsSettingsView(state.customPresets(), state.appSettings(), pickReferenceFile, parent);
    case PreferencesCategory::hotkeys:
        return new HotkeysSettingsView(HotkeysSettingsView::Holders{state.appSettings(), state.transformHotkeys(),
                                                                    state.allTransforms(),
                                                                    state.hotkeyRecordingActive()},
                                       probeHotkey, parent);
    case PreferencesCategory::usage:
        return makeUsageSettingsPage(context, parent);
    }
    return nullptr;
}

} // namespace

void installPreferencesDialog(AppActions::Dialogs& dialogs, const DesktopDialogsContext& context) {
    // The context handed in is a temporary; the dialog keeps its own copy
    // (references to what the application owns, and small functions).
    dialogs.preferences = [context](QWidget* parent, PreferencesCategory section) -> QCoro::Task<void> {
        QElapsedTimer sinceRequest;
        sinceRequest.start();
        const DesktopDialogsContext pagesContext = context;
        qCInfo(lcPreferences) << "preferences opening:" << categoryName(section);
        QCoro::Task<void> showing = showPreferencesDialog(
            parent, section,
            [pagesContext](PreferencesCategory category, QWidget* pageParent) {
                return makePage(pagesContext, category, pageParent);
            },
            [sinceRequest](PreferencesDialog* dialog) {
                qCInfo(lcPreferences) << "preferences section:" << categoryName(dialog->category());
                QObject::connect(dialog, &PreferencesDialog::firstPainted, dialog, [sinceRequest] {
                    qCDebug(lcPreferencesPerf).noquote()
                        << QStringLiteral("preferences painted %1 ms after the request")
                               .arg(double(sinceRequest.nsecsElapsed()) / 1e6, 0, 'f', 1);
                });
                QObject::connect(dialog, &PreferencesDialog::sectionShown, dialog, [](PreferencesCategory category) {
                    qCInfo(lcPreferences) << "preferences section:" << categoryName(category);
                });
            });
        co_await std::move(showing);
        qCInfo(lcPreferences) << "preferences closed";
    };
}
