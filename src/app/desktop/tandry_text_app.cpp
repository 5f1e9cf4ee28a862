/*
 * Builds the desktop application around the shared `AppState` and ties its parts together by
 * signals. The constructor makes the theme, the window, the services and both screens; `start()`
 * then adds the tray and the hotkeys and leaves the first window to the event loop. Hotkeys and
 * commands from other processes both enter through `CaptureFlow`, whose signals drive the
 * palette's controller. The two screens share their state through holders in `AppState`.
 * `dispose()` sets a flag that late callbacks test before they act.
 */
#include "app/desktop/tandry_text_app.h"

#include "app/desktop/dialogs/desktop_dialogs.h"
#include "app/desktop/single_instance.h"
#include "desktop/accessibility_status_notifier.h"
#include "desktop/app_action_collection.h"
#include "desktop/app_actions.h"
#include "desktop/capture_flow.h"
#include "desktop/first_start_dialogs.h"
#include "desktop/hotkey_service.h"
#include "desktop/preferences_save_notice.h"
#include "desktop/result_delivery.h"
#include "desktop/startup_enabled_notifier.h"
#include "desktop/startup_supported_notifier.h"
#include "desktop/tray_service.h"
#include "desktop/window_service.h"
#include "desktop/xwayland_notice.h"
#include "platform/accessibility_service.h"
#include "platform/global_hotkey.h"
#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/custom_presets_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "state/user_commands_notifier.h"
#include "transforms/reference_file.h"
#include "transforms/transform_registry.h"
#include "ui/dialogs/open_dialogs.h"
#include "ui/editor/desktop_editor_collaborators.h"
#include "ui/editor/full_window_assembly.h"
#include "ui/editor/full_window_controller.h"
#include "ui/editor/full_window_screen.h"
#include "ui/palette/command_palette_view.h"
#include "ui/palette/desktop_palette_collaborators.h"
#include "ui/palette/palette_controller.h"
#include "ui/shell/root_window.h"
#include "ui/theme/theme_manager.h"
#include "updates/update_config.h"
#include "updates/update_scheduler.h"

#include <QLoggingCategory>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcApp, "tandry.app")

const QString kAutostartFlag = QStringLiteral("--autostart");

} // namespace

// The order of construction matters, as later parts are given references to earlier ones. Of the
// platform's pieces only `colorScheme` is tested for null here; the screens, window hints,
// startup, accessibility and URL services must be present. The tray and the hotkeys do not exist
// until `start()`.
TandryTextApp::TandryTextApp(AppState& state, QStringList arguments, Platform platform, QObject* parent)
    : QObject(parent), m_state(state), m_arguments(std::move(arguments)), m_platform(std::move(platform)) {
    // Both themes are built once; the stored mode (and, for "system", the
    // desktop's preference) picks one and later changes cross-fade.
    m_theme = m_platform.colorScheme ? std::make_unique<ThemeManager>(m_state.appSettings(), *m_platform.colorScheme)
                                     : std::make_unique<ThemeManager>(m_state.appSettings());
    // Applied before the window is made, so its widgets are created with the theme already in
    // place.
    m_theme->applyToApplication();
    m_window = std::make_unique<RootWindow>(m_state.appMode());
    // Tied to the signal before the change, because the fade starts from the look the window still
    // has.
    connect(m_theme.get(), &ThemeManager::aboutToChange, m_window.get(),
            [this] { m_window->crossFadeFromCurrentLook(ThemeManager::kCrossFadeMs); });
    m_windowService = std::make_unique<WindowService>(*m_window, *m_platform.screens, *m_platform.windowHints);
    m_startupSupported = std::make_unique<StartupSupportedNotifier>(*m_platform.startup);
    m_startupEnabled = std::make_unique<StartupEnabledNotifier>(*m_platform.startup);
    m_accessibilityStatus = std::make_unique<AccessibilityStatusNotifier>(*m_platform.accessibility);
    // The window is handed over through a `QPointer`, so a dialog asking for its parent gets null
    // once the window is gone.
    m_actions = std::make_unique<AppActions>(
        AppActions::Dependencies{*m_windowService, m_state.appMode(), m_state.appSettings(), *m_platform.urls,
                                 [window = QPointer<QWidget>(m_window.get())]() -> QWidget* { return window.data(); }});
    // Hotkeys and tray are passed as functions, not pointers: both are still null here and are
    // looked up when a dialog needs them.
    m_actions->setDialogs(makeDesktopDialogs(
        DesktopDialogsContext{m_state, *m_actions, *m_startupSupported, *m_startupEnabled, *m_accessibilityStatus,
                              [this] { return m_hotkeys.get(); }, [this] { return m_tray.get(); },
                              [this]() -> QCoro::Task<> { return m_platform.accessibility->openSettings(); }}));
    // Needs the two startup notifiers above and must come before `buildEditor()`, which passes the
    // action collection to the screen.
    bindActionCollection();

    // Captures and results go through managers of their own; the paste
    // manager learns the source window of every capture.
    m_capture = std::make_unique<ClipboardManager>(std::move(m_platform.captureBackends), m_platform.clipboardTiming);
    // Both sets of backends are moved out of `m_platform`, so nothing may take them from there
    // afterwards.
    m_paste = std::make_unique<ClipboardManager>(std::move(m_platform.pasteBackends), m_platform.clipboardTiming);
    // Notices come from the tray icon, while there is one.
    const auto notify = [this](const QString& title, const QString& text) {
        // Tested at each notice, since this function is made before the tray; without one the
        // notice is dropped.
        if (m_tray)
            m_tray->showNotification(title, text);
    };
    m_delivery = std::make_unique<ResultDelivery>(
        ResultDelivery::Dependencies{*m_paste, m_state.recentHistory(), m_state.appSettings(), notify});
    m_flow = std::make_unique<CaptureFlow>(CaptureFlow::Dependencies{
        m_state, *m_windowService, *m_capture, *m_paste, *m_delivery, *m_platform.accessibility,
        [this] { return explainAccessibility(); }, [] { closeOpenDialogs(); }});
    // Comes after the flow and the delivery, because it connects to the one and passes the other
    // on.
    buildPalette();
    buildEditor();
    m_saveNotice = std::make_unique<PreferencesSaveNotice>(m_state.preferences(), notify);
}

// Shuts down in a fixed order: `dispose()` first, so that callbacks stop acting, then the screens,
// then the hotkeys. The remaining members go after this body, which is why the controllers still
// exist while their screens are deleted.
TandryTextApp::~TandryTextApp() {
    dispose();
    // The screens go before the controllers they draw.
    delete m_paletteView.data();
    delete m_editorScreen.data();
    // The service's destruction releases every grab at once; queued
    // registrations must not outlive it.
    m_hotkeys.reset();
}

// Makes the controller, then the view that draws it, and puts the view into the window. From then
// on the capture flow drives the controller through the three connections at the end, so `m_flow`
// must exist already.
void TandryTextApp::buildPalette() {
    m_paletteCollaborators = std::make_unique<DesktopPaletteCollaborators>(DesktopPaletteCollaborators::Dependencies{
        m_state.transformExecutor(), *m_windowService, *m_delivery, QPointer<QWidget>(m_window.get())});
    m_palette = std::make_unique<PaletteController>(
        PaletteController::Holders{m_state.paletteTransforms(), m_state.searchQuery(), m_state.capturedText(),
                                   m_state.paletteWorkingText(), m_state.appSettings(), m_state.appMode(),
                                   m_state.selectedTransformId(), m_state.expandedGroups()},
        *m_paletteCollaborators);
    m_paletteView = new CommandPaletteView(*m_palette, m_state.paletteTransforms());
    m_window->setPaletteScreen(m_paletteView);
    connect(m_flow.get(), &CaptureFlow::paletteOpened, m_palette.get(), &PaletteController::openForCapture);
    connect(m_flow.get(), &CaptureFlow::runRequested, m_palette.get(), &PaletteController::run);
    connect(m_flow.get(), &CaptureFlow::expandRequested, m_palette.get(), &PaletteController::expandToFullWindow);
}

// Makes the full window's controller and screen in the same way as the palette's, but without
// connections to the capture flow. `m_delivery` and `m_actionCollection` must be there first.
void TandryTextApp::buildEditor() {
    m_editorCollaborators = std::make_unique<DesktopEditorCollaborators>(DesktopEditorCollaborators::Dependencies{
        m_state.transformExecutor(), m_state.recentHistory(), *m_delivery, QPointer<QWidget>(m_window.get())});
    // The search query, expanded groups, selected transform, working text, settings and mode are
    // the same holders the palette's controller has, so a value set in one screen is the one the
    // other finds.
    m_editor = std::make_unique<FullWindowController>(
        FullWindowController::Holders{m_state.filteredTransforms(), m_state.searchQuery(), m_state.expandedGroups(),
                                      m_state.pinnedTransforms(), m_state.selectedTransformId(), m_state.appSettings(),
                                      m_state.paletteWorkingText(), m_state.appMode()},
        *m_editorCollaborators);
    m_editorScreen = buildFullWindowScreen(FullWindowSources{*m_editor, m_state.appSettings(), m_state.modelConfig(),
                                                             m_state.updateScheduler(), m_state.recentHistory(),
                                                             *m_actionCollection});
    m_window->setFullWindowScreen(m_editorScreen);
}

// The reference holds until the destructor deletes the screen.
FullWindowScreen& TandryTextApp::editorScreen() {
    return *m_editorScreen;
}

CommandPaletteView& TandryTextApp::paletteView() {
    return *m_paletteView;
}

CapturedTextNotifier& TandryTextApp::capturedText() {
    return m_state.capturedText();
}

// To be called once: a second call would connect the window's signals again, and `initHotkey()`
// has by then moved the hotkey backend out of `m_platform`.
void TandryTextApp::start() {
    connect(m_window.get(), &RootWindow::resized, m_flow.get(), &CaptureFlow::onWindowResized);
    // Both can be changed in the system's settings while another window has the focus, so they are
    // read again on return.
    connect(m_window.get(), &RootWindow::focusGained, this, [this] {
        m_accessibilityStatus->refresh();
        m_startupEnabled->refresh();
    });
    // Closing only hides the window; the process is left through the quit command, see
    // `bindActionCollection()`.
    connect(m_window.get(), &RootWindow::closeRequested, this, [this] { m_windowService->hideWindow(); });
    connect(m_window.get(), &RootWindow::shownOnScreen, m_flow.get(), &CaptureFlow::onShownOnScreen);
    if (m_platform.withTray) {
        m_tray = std::make_unique<TrayService>(*m_actionCollection);
        m_tray->init();
    }
    if (m_platform.throughXWayland)
        XWaylandNotice::show(
            m_state.appSettings(),
            [self = QPointer<TandryTextApp>(this)]() -> TrayService* {
                // Looked up when the notice asks, so a disposed application offers no tray.
                return self && !self->m_disposed ? self->m_tray.get() : nullptr;
            },
            this);
    // The task is not awaited: `start()` goes on as soon as it suspends, so the hotkeys may not be
    // registered yet when `start()` returns.
    initHotkey();
    // The "first frame": the event loop has started and the window exists.
    QTimer::singleShot(0, this, [self = QPointer<TandryTextApp>(this)] {
        // `dispose()` may have run between `start()` and this turn of the event loop.
        if (!self || self->m_disposed)
            return;
        // Started at login: stay in the tray.
        if (!self->m_arguments.contains(kAutostartFlag)) {
            // The first-start dialogs come only with the window, so a start at login shows
            // neither.
            self->showFullWindow();
            FirstStartDialogs::run(
                {*self->m_actions, self->m_state.appSettings(), *self->m_platform.startup, *self->m_startupEnabled});
        }
        // Runs in both cases, so an instance that stays in the tray looks for updates too.
        self->m_state.updateScheduler().start();
        if (const QStringList files = self->m_state.customPresets().linkedReferenceFiles(); !files.isEmpty())
            warmUpReferenceFiles(files);
    });
}

// Stops the application from reacting but deletes nothing; the destructor does that. It may be
// called early, since the destructor's own call then returns at once.
void TandryTextApp::dispose() {
    if (m_disposed)
        return;
    // Set before the rest, so a call that comes back here meanwhile does nothing.
    m_disposed = true;
    if (m_flow)
        m_flow->dispose();
    // Cuts only the window's connections to this object, such as focus and close; those to
    // `m_flow` stay, which is why the flow is disposed by itself.
    if (m_window)
        m_window->disconnect(this);
    if (m_tray)
        m_tray->dispose();
}

// Makes the commands that the tray and the full window share and connects them both ways: triggers
// go to the actions, while startup state and available updates come back to the collection.
void TandryTextApp::bindActionCollection() {
    // While the system has not answered yet, launch at login counts as supported but switched off;
    // the `changed` handler below sets the check mark once the state is known.
    m_actionCollection = std::make_unique<AppActionCollection>(AppActionCollection::Options{
        m_state.updateConfig().channel() == UpdateChannel::direct, m_startupSupported->value().value_or(true),
        m_startupEnabled->value().value_or(false)});
    AppActionCollection* actions = m_actionCollection.get();
    connect(actions, &AppActionCollection::commandTriggered, this, [this](AppCommand command) {
        if (command == AppCommand::showFullWindow)
            return showFullWindow();
        if (command != AppCommand::quit)
            return m_actions->trigger(command);
        // The icon goes before anyone hears of the quit. `dispose()` calls the tray's `dispose()`
        // as well, so that must bear a second call.
        if (m_tray)
            m_tray->dispose();
        Q_EMIT quitRequested();
    });
    // The wish goes to the notifier, and its `changed` signal brings the resulting state back to
    // the check mark.
    connect(actions, &AppActionCollection::launchAtLoginToggled, this,
            [this](bool wanted) { m_startupEnabled->setEnabled(wanted); });
    connect(m_startupEnabled.get(), &StartupEnabledNotifier::changed, actions, [this] {
        // None while a read is under way: the last known state stays checked.
        if (const std::optional<bool> enabled = m_startupEnabled->value())
            m_actionCollection->setLaunchAtLoginChecked(*enabled);
    });
    UpdateScheduler& scheduler = m_state.updateScheduler();
    // The scheduler belongs to the state and may outlive the collection; with `actions` as the
    // receiver the connection ends with it.
    connect(&scheduler, &UpdateScheduler::changed, actions, [actions, &scheduler] {
        const auto& release = scheduler.value();
        // Without a release the entry is cleared, so an update offered earlier does not linger.
        actions->setAvailableUpdate(release ? std::optional<QString>(release->version) : std::nullopt);
    });
}

QCoro::Task<> TandryTextApp::initHotkey() {
    // Must come before the move below, after which `m_platform` no longer holds the backend. The
    // flow keeps a plain pointer to what the service then owns.
    m_flow->setHotkeyBackend(m_platform.globalHotkey.get());
    QPointer<CaptureFlow> flow(m_flow.get());
    m_hotkeys = std::make_unique<HotkeyService>(
        std::move(m_platform.globalHotkey),
        [flow] {
            if (flow)
                flow->onPaletteHotkey();
        },
        [flow](const QString& id) {
            if (flow)
                flow->onTransformHotkey(id);
        });
    // Registers the palette chord, prunes assignments of transforms that are
    // gone, registers the rest, and keeps following the settings, the
    // assignment list, the catalogue and chord recording from here on.
    const bool registered = co_await m_hotkeys->followState(m_state.appSettings(), m_state.transformHotkeys(),
                                                            m_state.allTransforms(), m_state.hotkeyRecordingActive());
    // Nothing after the wait touches a member, as this object may be gone by the time the task
    // resumes.
    if (!registered)
        qCWarning(lcApp) << "palette hotkey unavailable; the application stays usable from the tray";
}

// Connects requests from other processes to the same entry points the hotkeys use. The instance
// may outlive this object: the check holds a `QPointer`, and the connections end with their
// receiver.
void TandryTextApp::followInstance(SingleInstance& instance) {
    QPointer<TandryTextApp> self(this);
    // Looks at the catalogue as it is when the request arrives, so transforms added later are
    // known. Once this object is gone every id is refused.
    instance.setTransformCheck([self](const QString& id) {
        return self && findTransform(self->m_state.allTransforms().value(), id).has_value();
    });
    // Not held back by chord recording, unlike the palette and apply commands below.
    connect(&instance, &SingleInstance::showRequested, this, &TandryTextApp::showFullWindow);
    // Like the hotkeys, the commands wait while a chord is being recorded:
    // the key that ran them belongs to the dialog then.
    const auto mayRun = [this] {
        if (m_disposed)
            return false;
        // The client has its "ok" by now, because the instance answers before it emits; that the
        // command was ignored shows only in the log.
        if (m_state.hotkeyRecordingActive().value()) {
            qCInfo(lcApp) << "command ignored while a hotkey is being recorded";
            return false;
        }
        return true;
    };
    connect(&instance, &SingleInstance::paletteRequested, this, [this, mayRun] {
        if (mayRun())
            m_flow->onPaletteHotkey();
    });
    connect(&instance, &SingleInstance::applyRequested, this, [this, mayRun](const QString& id) {
        if (mayRun())
            m_flow->onTransformHotkey(id);
    });
    // Reloading takes no key and opens nothing, so a recording does not hold it back.
    connect(&instance, &SingleInstance::reloadCommandsRequested, this, [this] {
        if (!m_disposed)
            m_state.userCommands().reloadFromFile();
    });
}

// Given to `CaptureFlow` as a callback. The status is asked for again before the dialog opens, and
// the task ends when the dialog's does.
QCoro::Task<> TandryTextApp::explainAccessibility() {
    m_accessibilityStatus->refresh();
    co_await m_actions->showAccessibilityRequired();
}

// Sets the mode before showing, so the window already has its full-window mode when it appears.
// The first start, the command and a later start of the program all come through here.
void TandryTextApp::showFullWindow() {
    m_state.appMode().setMode(AppMode::fullWindow);
    m_windowService->showFullWindow();
}
