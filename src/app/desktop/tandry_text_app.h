#pragma once

#include "core/models/transform_definition.h"
#include "desktop/clipboard_manager.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class AccessibilityService;
class AccessibilityStatusNotifier;
class AppActions;
class AppState;
class CapturedTextNotifier;
class CommandPaletteView;
class DesktopEditorCollaborators;
class FullWindowController;
class FullWindowScreen;
class DesktopPaletteCollaborators;
class GlobalHotkey;
class HotkeyService;
class PaletteController;
class RootWindow;
class ScreenInfo;
class StartupEnabledNotifier;
class StartupService;
class StartupSupportedNotifier;
class ThemeManager;
class TrayService;
class UrlOpener;
class WindowHints;
class WindowService;

// The running tray application: owns the window, the capture and paste
// managers, the hotkey service and the tray, turns hotkey presses into
// captures, palette openings and headless runs, and keeps hotkeys, tray and
// settings in step while it runs. Everything runs on the UI thread.
class TandryTextApp final : public QObject {
    Q_OBJECT
public:
    // A palette hotkey press counts as "expand" only once the palette has been
    // open this long; earlier presses are the same chord bouncing.
    static constexpr qint64 kPaletteSettleMs = 350;
    // Resizes this soon after opening come from showing the palette itself.
    static constexpr qint64 kResizeQuietMs = 500;

    // The desktop facilities; tests hand in recording fakes.
    struct Platform {
        Platform();
        ~Platform();
        Platform(Platform&&) noexcept;
        Platform& operator=(Platform&&) noexcept;

        std::unique_ptr<GlobalHotkey> globalHotkey;
        ClipboardManager::Backends captureBackends;
        ClipboardManager::Backends pasteBackends;
        ClipboardManager::Timing clipboardTiming;
        std::unique_ptr<StartupService> startup;
        std::unique_ptr<AccessibilityService> accessibility;
        std::unique_ptr<ScreenInfo> screens;
        std::unique_ptr<WindowHints> windowHints;
        std::unique_ptr<UrlOpener> urls;
        // No tray icon (tests without a tray host).
        bool withTray = true;
        // Running on XWayland in a Wayland session: hotkeys and synthetic
        // keys reach X11 applications only, which the user is told once.
        bool throughXWayland = false;

        // The backends of the running window system.
        static Platform forRunningSystem();
    };

    TandryTextApp(AppState& state, QStringList arguments, Platform platform, QObject* parent = nullptr);
    ~TandryTextApp() override;

    // A notification from the tray comes this long after the start, once the
    // tray host has had time to dock the icon it is shown beside.
    static constexpr int kTrayNoticeDelayMs = 1000;

    // Controller start: tray, hotkeys, then (on the next event-loop turn, the
    // first frame) showing the window, the update schedule and reference files.
    void start();
    // Stops hotkeys and tray; the process may end afterwards.
    void dispose();

    // The palette hotkey was pressed.
    QCoro::Task<> onPaletteHotkey();
    // A per-transform hotkey was pressed.
    QCoro::Task<> onTransformHotkey(QString transformId);
    // Runs a local transform without showing the window and delivers its
    // result; false when the palette must take over.
    QCoro::Task<bool> applyTransformHeadless(TransformDefinition transform, QString text);
    // Tray "open" and a second start of the program.
    void showFullWindow();

    bool isPaletteSettled() const;

    RootWindow& window() { return *m_window; }
    WindowService& windowService() { return *m_windowService; }
    HotkeyService* hotkeyService() { return m_hotkeys.get(); }
    TrayService* trayService() { return m_tray.get(); }
    AppActions& actions() { return *m_actions; }
    ClipboardManager& captureManager() { return *m_capture; }
    ClipboardManager& pasteManager() { return *m_paste; }
    CapturedTextNotifier& capturedText() { return *m_capturedText; }
    StartupEnabledNotifier& startupEnabled() { return *m_startupEnabled; }
    StartupSupportedNotifier& startupSupported() { return *m_startupSupported; }
    ThemeManager& theme() { return *m_theme; }
    PaletteController& palette() { return *m_palette; }
    CommandPaletteView& paletteView();
    FullWindowController& editor() { return *m_editor; }
    FullWindowScreen& editorScreen();

Q_SIGNALS:
    // The tray's quit item: the process should end with exit code 0.
    void quitRequested();
    // Each capture-and-open finished (tests and diagnostics).
    void paletteOpened();
    // A history entry was written (or failed to be) after a headless run.
    void historyChanged();
    // A headless run delivered its result.
    void headlessRunDelivered(const QString& transformId);
    // A result could not be pasted and was left on the clipboard; the notice
    // is what the user was shown.
    void resultLeftOnClipboard(const QString& notice);

private:
    void _initTray();
    void _noticeXWaylandSession();
    QCoro::Task<> _initHotkey();
    QCoro::Task<> _showWindowWhenReady();
    QCoro::Task<> _maybePromptLaunchAtLogin();
    void _scheduleUpdateCheck();
    void _warmUpReferenceFiles();
    QCoro::Task<bool> _ensureAccessibility();
    QCoro::Task<QString> _captureFromSourceApp();
    void _openPaletteOnCapture();
    void _tellResultIsOnClipboard();
    void _onWindowResized(const QSize& size);
    void _onWindowFocus();
    qint64 _msSincePaletteOpened() const;

    AppState& m_state;
    QStringList m_arguments;
    Platform m_platform;
    std::unique_ptr<ThemeManager> m_theme;
    std::unique_ptr<RootWindow> m_window;
    std::unique_ptr<WindowService> m_windowService;
    std::unique_ptr<ClipboardManager> m_capture;
    std::unique_ptr<ClipboardManager> m_paste;
    std::unique_ptr<CapturedTextNotifier> m_capturedText;
    std::unique_ptr<StartupSupportedNotifier> m_startupSupported;
    std::unique_ptr<StartupEnabledNotifier> m_startupEnabled;
    std::unique_ptr<AccessibilityStatusNotifier> m_accessibilityStatus;
    std::unique_ptr<AppActions> m_actions;
    std::unique_ptr<TrayService> m_tray;
    std::unique_ptr<HotkeyService> m_hotkeys;
    std::unique_ptr<DesktopPaletteCollaborators> m_paletteCollaborators;
    std::unique_ptr<PaletteController> m_palette;
    // Owned by the window.
    QPointer<CommandPaletteView> m_paletteView;
    std::unique_ptr<DesktopEditorCollaborators> m_editorCollaborators;
    std::unique_ptr<FullWindowController> m_editor;
    QPointer<FullWindowScreen> m_editorScreen;
    std::optional<QDateTime> m_paletteOpenedAt;
    // The hotkey backend (owned by the hotkey service) and the time stamp of
    // the press that started the current capture.
    GlobalHotkey* m_hotkeyBackend = nullptr;
    std::optional<quint32> m_pressTime;
    // Capture-path timing for the "tandry.perf" log: from the hotkey press,
    // and from the moment the copied text was in hand.
    QElapsedTimer m_sincePress;
    QElapsedTimer m_sinceCaptured;
    // From a request to show the hidden editor to its first paint.
    QElapsedTimer m_sinceEditorRequested;
    bool m_disposed = false;
};
