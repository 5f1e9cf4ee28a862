#include "app/desktop/tandry_text_app.h"

#include "app/desktop/dialogs/desktop_dialogs.h"

#include "core/database/daos/history_dao.h"
#include "core/models/app_settings.h"
#include "desktop/accessibility_status_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/palette_expand_request_notifier.h"
#include "state/palette_run_request_notifier.h"
#include "state/palette_show_request_notifier.h"
#include "state/app_state.h"
#include "state/recent_history_notifier.h"
#include "state/captured_text_notifier.h"
#include "state/custom_presets_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/app_settings_notifier.h"
#include "desktop/startup_enabled_notifier.h"
#include "desktop/startup_supported_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "state/all_transforms_notifier.h"
#include "desktop/app_actions.h"
#include "desktop/hotkey_service.h"
#include "platform/accessibility_service.h"
#include "platform/clipboard_sequence.h"
#include "platform/global_hotkey.h"
#include "platform/keystroke_simulator.h"
#include "platform/keystroke_target.h"
#include "platform/startup_service.h"
#include "platform/window_hints.h"
#include "desktop/screen_info.h"
#include "transforms/reference_file.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"
#include "desktop/tray_service.h"
#include "updates/update_scheduler.h"
#include "desktop/window_service.h"
#include "ui/shell/root_window.h"
#include "updates/update_config.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/persisted_id_set_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "platform/primary_selection.h"
#include "ui/editor/desktop_editor_collaborators.h"
#include "ui/editor/full_window_app_bar.h"
#include "ui/editor/full_window_controller.h"
#include "ui/editor/full_window_screen.h"
#include "ui/editor/history_view.h"
#include "ui/palette/command_palette_view.h"
#include "ui/palette/desktop_palette_collaborators.h"
#include "ui/palette/palette_controller.h"
#include "ui/theme/theme_manager.h"
#include "ui/widgets/model_tier_selector.h"
#include "ui/widgets/update_banner.h"

#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcApp, "tandry.app")
// Off unless asked for (QT_LOGGING_RULES="tandry.perf.debug=true").
Q_LOGGING_CATEGORY(lcPerf, "tandry.perf", QtInfoMsg)

const QString kAutostartFlag = QStringLiteral("--autostart");

// Logged (in English) on the first start in a Wayland session, when the tray
// shows the same notice.
constexpr char kXWaylandNoticeLog[] =
    "Wayland session: Tandry Text runs through XWayland. Hotkeys and text capture work in X11 applications; "
    "native Wayland applications are not reached yet.";

ClipboardManager::Backends runningSystemClipboardBackends() {
    return {KeystrokeSimulator::forPlatform(), ClipboardSequence::forPlatform(), KeystrokeTarget::forPlatform(),
            PrimarySelection::forPlatform()};
}

// Closes every dialog that is showing, innermost first, so that a dialog
// opened over another one ends before its parent does.
void closeOpenDialogs() {
    QList<QPair<int, QPointer<QDialog>>> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        int depth = 0;
        for (QWidget* w = dialog->parentWidget(); w; w = w->parentWidget())
            ++depth;
        open.append({depth, dialog});
    }
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, dialog] : std::as_const(open)) {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

} // namespace

TandryTextApp::Platform::Platform() = default;
TandryTextApp::Platform::~Platform() = default;
TandryTextApp::Platform::Platform(Platform&&) noexcept = default;
TandryTextApp::Platform& TandryTextApp::Platform::operator=(Platform&&) noexcept = default;

TandryTextApp::Platform TandryTextApp::Platform::forRunningSystem() {
    Platform platform;
    platform.globalHotkey = GlobalHotkey::forPlatform();
    platform.captureBackends = runningSystemClipboardBackends();
    platform.pasteBackends = runningSystemClipboardBackends();
    platform.startup = StartupService::forPlatform();
    platform.accessibility = AccessibilityService::forPlatform();
    platform.screens = std::make_unique<QtScreenInfo>();
    platform.windowHints = WindowHints::forPlatform();
    platform.urls = std::make_unique<DesktopUrlOpener>();
    return platform;
}

TandryTextApp::TandryTextApp(AppState& state, QStringList arguments, Platform platform, QObject* parent)
    : QObject(parent), m_state(state), m_arguments(std::move(arguments)), m_platform(std::move(platform)) {
    // Both themes are built once; the stored mode picks one and later
    // changes cross-fade.
    m_theme = std::make_unique<ThemeManager>(m_state.appSettings());
    m_theme->applyToApplication();
    m_window = std::make_unique<RootWindow>(m_state.appMode());
    connect(m_theme.get(), &ThemeManager::aboutToChange, m_window.get(),
            [this] { m_window->crossFadeFromCurrentLook(ThemeManager::kCrossFadeMs); });
    m_windowService = std::make_unique<WindowService>(*m_window, *m_platform.screens, *m_platform.windowHints);
    m_capturedText = std::make_unique<CapturedTextNotifier>();
    m_startupSupported = std::make_unique<StartupSupportedNotifier>(*m_platform.startup);
    m_startupEnabled = std::make_unique<StartupEnabledNotifier>(*m_platform.startup);
    m_accessibilityStatus = std::make_unique<AccessibilityStatusNotifier>(*m_platform.accessibility);
    m_actions = std::make_unique<AppActions>(
        AppActions::Dependencies{*m_windowService, m_state.appMode(), m_state.appSettings(), *m_platform.urls,
                                 [window = QPointer<QWidget>(m_window.get())]() -> QWidget* { return window.data(); }});
    m_actions->setDialogs(makeDesktopDialogs(DesktopDialogsContext{
        m_state, *m_actions, *m_startupSupported, *m_startupEnabled, *m_accessibilityStatus,
        [this] { return m_hotkeys.get(); }, [this] { return m_tray.get(); },
        [self = QPointer<TandryTextApp>(this)] {
            if (self)
                Q_EMIT self->historyChanged();
        },
        [this]() -> QCoro::Task<> { return m_platform.accessibility->openSettings(); }}));
    // Every history write, wherever it came from, re-reads the recent records.
    connect(this, &TandryTextApp::historyChanged, this, [this] { m_state.recentHistory().refresh(); });
    // Results are written through a manager of their own; it learns the
    // source window of every capture.
    m_paste = std::make_unique<ClipboardManager>(std::move(m_platform.pasteBackends), m_platform.clipboardTiming);

    m_paletteCollaborators = std::make_unique<DesktopPaletteCollaborators>(DesktopPaletteCollaborators::Dependencies{
        m_state.transformExecutor(), *m_windowService, *m_paste, m_state.history(), QPointer<QWidget>(m_window.get()),
        [self = QPointer<TandryTextApp>(this)] {
            if (self)
                Q_EMIT self->historyChanged();
        },
        [this](const QString& title, const QString& message) {
            if (m_tray)
                m_tray->showNotification(title, message);
        }});
    m_palette = std::make_unique<PaletteController>(
        PaletteController::Holders{m_state.paletteTransforms(), m_state.searchQuery(), *m_capturedText,
                                   m_state.appSettings(), m_state.appMode(), m_state.paletteShowRequest(),
                                   m_state.paletteRunRequest(), m_state.paletteExpandRequest(),
                                   m_state.selectedTransformId(), m_state.expandedGroups()},
        *m_paletteCollaborators);
    m_paletteView = new CommandPaletteView(*m_palette, m_state.paletteTransforms());
    m_window->setPaletteScreen(m_paletteView);

    m_editorCollaborators = std::make_unique<DesktopEditorCollaborators>(DesktopEditorCollaborators::Dependencies{
        m_state.transformExecutor(), m_state.history(), QPointer<QWidget>(m_window.get()),
        [self = QPointer<TandryTextApp>(this)] {
            if (self)
                Q_EMIT self->historyChanged();
        },
        [self = QPointer<TandryTextApp>(this)] {
            if (self)
                self->m_actions->openPreferences();
        }});
    m_editor = std::make_unique<FullWindowController>(
        FullWindowController::Holders{m_state.filteredTransforms(), m_state.searchQuery(), m_state.expandedGroups(),
                                      m_state.pinnedTransforms(), m_state.selectedTransformId(), m_state.appSettings(),
                                      *m_capturedText, m_state.appMode()},
        *m_editorCollaborators);
    m_editorScreen = new FullWindowScreen(*m_editor, m_state.updateConfig().channel() == UpdateChannel::direct);
    connect(m_editorScreen->appBar(), &FullWindowAppBar::commandChosen, m_actions.get(), &AppActions::trigger);
    auto* tierSelector = new ModelTierSelector(m_state.appSettings(), m_state.modelConfig());
    const auto describeHighlighted = [tierSelector, editor = m_editor.get()] {
        tierSelector->setTransform(editor->highlightedTransform());
    };
    connect(m_editor.get(), &FullWindowController::highlightChanged, tierSelector, describeHighlighted);
    connect(m_editor.get(), &FullWindowController::rowsChanged, tierSelector, describeHighlighted);
    describeHighlighted();
    m_editorScreen->appBar()->setTierSelector(tierSelector);
    auto* banner = new UpdateBanner(m_state.updateScheduler());
    connect(banner, &UpdateBanner::changelogRequested, m_actions.get(), &AppActions::openChangelog);
    m_editorScreen->setUpdateBanner(banner);
    auto* history = new HistoryView(m_state.recentHistory());
    connect(history, &HistoryView::recordChosen, m_editor.get(),
            [editor = m_editor.get()](const TransformHistoryData& record) {
                editor->loadRecord(record.inputText, record.outputText);
            });
    m_editorScreen->setHistoryView(history);
    m_window->setFullWindowScreen(m_editorScreen);
}

TandryTextApp::~TandryTextApp() {
    dispose();
    // The screens go before the controllers they draw.
    delete m_paletteView.data();
    delete m_editorScreen.data();
    // The service's destruction releases every grab at once; queued
    // registrations must not outlive it.
    m_hotkeys.reset();
}

FullWindowScreen& TandryTextApp::editorScreen() {
    return *m_editorScreen;
}

CommandPaletteView& TandryTextApp::paletteView() {
    return *m_paletteView;
}

void TandryTextApp::start() {
    connect(m_window.get(), &RootWindow::resized, this, &TandryTextApp::_onWindowResized);
    connect(m_window.get(), &RootWindow::focusGained, this, &TandryTextApp::_onWindowFocus);
    connect(m_window.get(), &RootWindow::closeRequested, this, [this] { m_windowService->hideWindow(); });
    connect(m_window.get(), &RootWindow::shownOnScreen, this, [this] {
        if (m_sinceEditorRequested.isValid() && m_window->shownMode() == AppMode::fullWindow) {
            qCDebug(lcPerf).noquote() << QStringLiteral("editor on screen %1 ms after the request")
                                             .arg(m_sinceEditorRequested.nsecsElapsed() / 1e6, 0, 'f', 1);
            m_sinceEditorRequested.invalidate();
        }
        if (!m_sinceCaptured.isValid())
            return;
        qCDebug(lcPerf).noquote() << QStringLiteral("palette on screen %1 ms after the copy landed (%2 ms after the hotkey)")
                                         .arg(m_sinceCaptured.nsecsElapsed() / 1e6, 0, 'f', 1)
                                         .arg(m_sincePress.nsecsElapsed() / 1e6, 0, 'f', 1);
        m_sinceCaptured.invalidate();
    });

    m_capture = std::make_unique<ClipboardManager>(std::move(m_platform.captureBackends), m_platform.clipboardTiming);
    _initTray();
    _noticeXWaylandSession();
    _initHotkey();
    // The "first frame": the event loop has started and the window exists.
    QTimer::singleShot(0, this, [self = QPointer<TandryTextApp>(this)] {
        if (!self || self->m_disposed)
            return;
        self->_showWindowWhenReady();
        self->_scheduleUpdateCheck();
        self->_warmUpReferenceFiles();
    });
}

void TandryTextApp::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_window)
        m_window->disconnect(this);
    if (m_tray)
        m_tray->dispose();
}

void TandryTextApp::_initTray() {
    if (!m_platform.withTray)
        return;
    TrayService::Options options;
    options.onCommand = [this](AppCommand command) {
        if (command == AppCommand::showFullWindow) {
            showFullWindow();
        } else if (command == AppCommand::quit) {
            if (m_tray)
                m_tray->dispose();
            Q_EMIT quitRequested();
        } else {
            m_actions->trigger(command);
        }
    };
    options.updatesEnabled = m_state.updateConfig().channel() == UpdateChannel::direct;
    options.launchAtLoginSupported = m_startupSupported->value().value_or(true);
    options.launchAtLoginChecked = m_startupEnabled->value().value_or(false);
    options.onLaunchAtLoginToggled = [this](bool enabled) { m_startupEnabled->setEnabled(enabled); };
    m_tray = std::make_unique<TrayService>(std::move(options));
    m_tray->init();

    connect(m_startupEnabled.get(), &StartupEnabledNotifier::changed, this, [this] {
        // None while a read is under way: the last known state stays checked.
        if (m_tray && m_startupEnabled->value())
            m_tray->setLaunchAtLoginChecked(*m_startupEnabled->value());
    });
    UpdateScheduler& scheduler = m_state.updateScheduler();
    connect(&scheduler, &UpdateScheduler::changed, this, [this, &scheduler] {
        if (!m_tray)
            return;
        const auto& release = scheduler.value();
        m_tray->setAvailableUpdate(release ? std::optional<QString>(release->version) : std::nullopt);
    });
}

void TandryTextApp::_noticeXWaylandSession() {
    if (!m_platform.throughXWayland)
        return;
    qCInfo(lcApp) << "Wayland session: running on its X server (XWayland)";
    AppSettingsNotifier& settings = m_state.appSettings();
    if (settings.value().xwaylandNoticeShown)
        return;
    // Said once, on this first start in such a session; the log keeps it.
    qCInfo(lcApp).noquote() << kXWaylandNoticeLog;
    settings.recordXWaylandNotice();
    QTimer::singleShot(kTrayNoticeDelayMs, this, [self = QPointer<TandryTextApp>(this)] {
        if (!self || self->m_disposed || !self->m_tray)
            return;
        const bool shown = self->m_tray->showNotification(
            tr("Wayland session"), tr("Tandry Text runs through XWayland here. Hotkeys and text capture work in X11 "
                                      "applications; native Wayland applications are not reached yet."));
        if (!shown)
            qCInfo(lcApp) << "no system tray to show the XWayland notice on; it stays in the log";
    });
}

QCoro::Task<> TandryTextApp::_initHotkey() {
    QPointer<TandryTextApp> self(this);
    m_hotkeyBackend = m_platform.globalHotkey.get();
    m_hotkeys = std::make_unique<HotkeyService>(
        std::move(m_platform.globalHotkey),
        [self] {
            if (self)
                self->onPaletteHotkey();
        },
        [self](const QString& id) {
            if (self)
                self->onTransformHotkey(id);
        });
    // Registers the palette chord, prunes assignments of transforms that are
    // gone, registers the rest, and keeps following the settings, the
    // assignment list, the catalogue and chord recording from here on.
    const bool registered = co_await m_hotkeys->followState(m_state.appSettings(), m_state.transformHotkeys(),
                                                            m_state.allTransforms(), m_state.hotkeyRecordingActive());
    if (!registered)
        qCWarning(lcApp) << "palette hotkey unavailable; the application stays usable from the tray";
}

QCoro::Task<> TandryTextApp::_showWindowWhenReady() {
    QPointer<TandryTextApp> self(this);
    if (m_arguments.contains(kAutostartFlag))
        co_return; // started at login: stay in the tray
    showFullWindow();
    if (!m_state.appSettings().value().hasCompletedOnboarding) {
        co_await m_actions->showOnboarding();
        if (!self || self->m_disposed)
            co_return;
    }
    co_await self->_maybePromptLaunchAtLogin();
}

QCoro::Task<> TandryTextApp::_maybePromptLaunchAtLogin() {
    QPointer<TandryTextApp> self(this);
    StartupService& startup = *m_platform.startup;
    if (!co_await startup.isSupported())
        co_return;
    if (!self || self->m_disposed)
        co_return;
    AppSettingsNotifier& settings = self->m_state.appSettings();
    if (settings.value().launchAtLoginPromptDismissed || settings.value().launchAtLoginPromptCount >= 2)
        co_return;
    const bool enabled = co_await startup.isEnabled();
    if (enabled || !self || self->m_disposed)
        co_return;
    // Counted as it opens: a start without a prompt to show uses up nothing.
    const std::function<void()> countPrompt = [&settings] { settings.recordLaunchAtLoginPrompt(); };
    const std::optional<LaunchAtLoginChoice> choice = co_await self->m_actions->showLaunchAtLoginPrompt(countPrompt);
    if (!self || self->m_disposed || !choice)
        co_return;
    if (*choice == LaunchAtLoginChoice::enable) {
        co_await self->m_startupEnabled->setEnabled(true);
        if (self)
            settings.dismissLaunchAtLoginPrompt();
    } else if (*choice == LaunchAtLoginChoice::dontAskAgain) {
        settings.dismissLaunchAtLoginPrompt();
    }
}

void TandryTextApp::_scheduleUpdateCheck() {
    m_state.updateScheduler().start();
}

void TandryTextApp::_warmUpReferenceFiles() {
    const QStringList files = m_state.customPresets().linkedReferenceFiles();
    if (!files.isEmpty())
        warmUpReferenceFiles(files);
}

QCoro::Task<> TandryTextApp::onPaletteHotkey() {
    QPointer<TandryTextApp> self(this);
    if (m_state.appMode().value() == AppMode::palette && m_windowService->isVisible()) {
        if (isPaletteSettled())
            m_state.paletteExpandRequest().request();
        co_return;
    }
    m_sincePress.start();
    m_pressTime = m_hotkeyBackend ? m_hotkeyBackend->lastPressTime() : std::nullopt;
    if (!co_await _ensureAccessibility() || !self || self->m_disposed)
        co_return;
    co_await self->_captureFromSourceApp();
    if (!self || self->m_disposed)
        co_return;
    self->m_sinceCaptured.start();
    qCDebug(lcPerf).noquote() << QStringLiteral("palette hotkey -> captured text: %1 ms")
                                     .arg(self->m_sincePress.nsecsElapsed() / 1e6, 0, 'f', 1);
    self->_openPaletteOnCapture();
}

QCoro::Task<> TandryTextApp::onTransformHotkey(QString transformId) {
    QPointer<TandryTextApp> self(this);
    const std::optional<TransformHotkey> assignment = m_state.transformHotkeys().assignmentFor(transformId);
    if (!assignment)
        co_return;
    const std::optional<TransformDefinition> transform = findTransform(m_state.allTransforms().value(), transformId);
    if (!transform)
        co_return;
    if (m_state.appMode().value() == AppMode::palette && m_windowService->isVisible()) {
        m_state.paletteRunRequest().request(transformId, assignment->skipPreview);
        co_return;
    }
    m_pressTime = m_hotkeyBackend ? m_hotkeyBackend->lastPressTime() : std::nullopt;
    if (!co_await _ensureAccessibility() || !self || self->m_disposed)
        co_return;
    const QString text = co_await self->_captureFromSourceApp();
    if (!self || self->m_disposed)
        co_return;
    if (assignment->skipPreview && !transform->isAi && !text.isEmpty()) {
        const bool delivered = co_await self->applyTransformHeadless(*transform, text);
        if (delivered || !self || self->m_disposed)
            co_return;
    }
    self->_openPaletteOnCapture();
    self->m_state.paletteRunRequest().request(transformId, assignment->skipPreview);
}

QCoro::Task<bool> TandryTextApp::applyTransformHeadless(TransformDefinition transform, QString text) {
    QPointer<TandryTextApp> self(this);
    // A local transform's run completes inside start(); the result is its last event.
    std::unique_ptr<TransformRun> run = m_state.transformExecutor().execute(transform, text);
    std::optional<QString> result;
    std::optional<QString> error;
    connect(run.get(), &TransformRun::failed, this, [&error](const TransformError& e) { error = e.text(); });
    run->start();
    if (!run->isRunning() && !error)
        result = run->outputSoFar();
    if (error) {
        qCDebug(lcApp).noquote() << "Headless transform " + transform.id + " failed: " + *error;
        co_return false;
    }
    if (!result || result->isEmpty())
        co_return false;

    const QString output = *result;
    [](QPointer<TandryTextApp> app, HistoryDao& history, QString input, QString output, QString id,
       QString name) -> QCoro::Task<> {
        const Result<qint64> stored = co_await history.insertRecord(input, output, id, name);
        if (!stored)
            qCDebug(lcApp).noquote() << "history entry not stored:" << stored.error();
        if (app)
            Q_EMIT app->historyChanged(); // history lists reload
    }(self, m_state.history(), text, output, transform.id, transform.name);

    if (m_state.appSettings().value().autoPasteEnabled) {
        const ClipboardManager::PasteOutcome outcome = co_await m_paste->pasteBack(output);
        if (outcome == ClipboardManager::PasteOutcome::leftOnClipboard)
            qCInfo(lcApp) << "source window is gone; the result was left on the clipboard";
        if (outcome == ClipboardManager::PasteOutcome::leftOnClipboardInTerminal && self && !self->m_disposed)
            self->_tellResultIsOnClipboard();
    } else {
        m_paste->writeText(output);
    }
    if (!self || self->m_disposed)
        co_return true;
    self->m_capturedText->clear();
    Q_EMIT self->headlessRunDelivered(transform.id);
    co_return true;
}

void TandryTextApp::_tellResultIsOnClipboard() {
    const QString notice =
        tr("This terminal has no paste shortcut that is safe to send. The result is on the clipboard: paste it "
           "with the terminal's own paste command.");
    qCInfo(lcApp) << "the result was left on the clipboard; the user was told";
    if (m_tray)
        m_tray->showNotification(tr("Tandry Text"), notice);
    Q_EMIT resultLeftOnClipboard(notice);
}

void TandryTextApp::showFullWindow() {
    if (!m_window->isVisible())
        m_sinceEditorRequested.start();
    m_state.appMode().setMode(AppMode::fullWindow);
    m_windowService->showFullWindow();
}

QCoro::Task<bool> TandryTextApp::_ensureAccessibility() {
    QPointer<TandryTextApp> self(this);
    if (co_await m_platform.accessibility->isTrusted())
        co_return true;
    if (!self || self->m_disposed)
        co_return false;
    self->m_accessibilityStatus->refresh();
    co_await self->m_actions->showAccessibilityRequired();
    co_return false;
}

QCoro::Task<QString> TandryTextApp::_captureFromSourceApp() {
    QPointer<TandryTextApp> self(this);
    const QString text = co_await m_capture->captureSelectedText();
    if (!self || self->m_disposed)
        co_return text;
    self->m_paste->setSourceWindow(self->m_capture->sourceWindow());
    // The window follows the holder, which already shows an unchanged text.
    self->m_capturedText->set(text);
    co_return text;
}

void TandryTextApp::_openPaletteOnCapture() {
    // Dialogs over the full window close when the palette opens.
    closeOpenDialogs();
    m_state.appMode().setMode(AppMode::palette);
    m_paletteOpenedAt = m_state.clock().nowUtc();
    const AppSettings& settings = m_state.appSettings().value();
    m_windowService->showPalette(settings.palettePosition, settings.paletteSize, m_pressTime);
    m_state.paletteShowRequest().request();
    Q_EMIT paletteOpened();
}

qint64 TandryTextApp::_msSincePaletteOpened() const {
    if (!m_paletteOpenedAt)
        return -1;
    return m_paletteOpenedAt->msecsTo(m_state.clock().nowUtc());
}

bool TandryTextApp::isPaletteSettled() const {
    const qint64 since = _msSincePaletteOpened();
    return since >= kPaletteSettleMs;
}

void TandryTextApp::_onWindowResized(const QSize& size) {
    if (m_state.appMode().value() != AppMode::palette || m_disposed)
        return;
    const qint64 since = _msSincePaletteOpened();
    if (since >= 0 && since < kResizeQuietMs)
        return;
    if (!m_windowService->isVisible())
        return;
    m_state.appSettings().setPaletteSize(PaletteSize{double(size.width()), double(size.height())});
}

void TandryTextApp::_onWindowFocus() {
    m_accessibilityStatus->refresh();
    m_startupEnabled->refresh();
}
