#pragma once

#include "app/desktop/desktop_platform.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class AccessibilityStatusNotifier;
class AppActionCollection;
class AppActions;
class AppState;
class CaptureFlow;
class CapturedTextNotifier;
class ClipboardManager;
class CommandPaletteView;
class DesktopEditorCollaborators;
class FullWindowController;
class FullWindowScreen;
class DesktopPaletteCollaborators;
class HotkeyService;
class PaletteController;
class PreferencesSaveNotice;
class ResultDelivery;
class RootWindow;
class SingleInstance;
class StartupEnabledNotifier;
class StartupSupportedNotifier;
class ThemeManager;
class TrayService;
class WindowService;

// The running tray application, its composition root: builds the window, the
// capture and paste managers, the result delivery, the capture flow, the
// palette and the editor, the hotkey service and the tray, and wires them
// together. Everything runs on the UI thread.
class TandryTextApp final : public QObject {
    Q_OBJECT
public:
    // The desktop facilities; tests hand in recording fakes.
    using Platform = DesktopPlatform;

    TandryTextApp(AppState& state, QStringList arguments, Platform platform, QObject* parent = nullptr);
    ~TandryTextApp() override;

    // Controller start: tray, hotkeys, then (on the next event-loop turn, the
    // first frame) showing the window, the update schedule and reference files.
    void start();
    // Stops hotkeys and tray; the process may end afterwards.
    void dispose();

    // Tray "open" and a second start of the program.
    void showFullWindow();
    // Serves the requests that reach `instance`: a second start shows the full
    // window; `tandry-text palette` and `tandry-text apply ID` take the very
    // paths of the palette hotkey and of transform ID's hotkey. `apply` is
    // refused for an id the catalogue (presets included) does not know.
    void followInstance(SingleInstance& instance);

    RootWindow& window() { return *m_window; }
    WindowService& windowService() { return *m_windowService; }
    HotkeyService* hotkeyService() { return m_hotkeys.get(); }
    TrayService* trayService() { return m_tray.get(); }
    AppActions& actions() { return *m_actions; }
    AppActionCollection& actionCollection() { return *m_actionCollection; }
    ClipboardManager& captureManager() { return *m_capture; }
    ClipboardManager& pasteManager() { return *m_paste; }
    CapturedTextNotifier& capturedText();
    CaptureFlow& captureFlow() { return *m_flow; }
    ResultDelivery& delivery() { return *m_delivery; }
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

private:
    void buildPalette();
    void buildEditor();
    // The shared application actions, following the launch-at-login state and
    // the update schedule; their commands are carried out here.
    void bindActionCollection();
    QCoro::Task<> initHotkey();
    QCoro::Task<> explainAccessibility();

    AppState& m_state;
    QStringList m_arguments;
    Platform m_platform;
    std::unique_ptr<ThemeManager> m_theme;
    std::unique_ptr<RootWindow> m_window;
    std::unique_ptr<WindowService> m_windowService;
    std::unique_ptr<ClipboardManager> m_capture;
    std::unique_ptr<ClipboardManager> m_paste;
    std::unique_ptr<ResultDelivery> m_delivery;
    std::unique_ptr<PreferencesSaveNotice> m_saveNotice;
    std::unique_ptr<CaptureFlow> m_flow;
    std::unique_ptr<StartupSupportedNotifier> m_startupSupported;
    std::unique_ptr<StartupEnabledNotifier> m_startupEnabled;
    std::unique_ptr<AccessibilityStatusNotifier> m_accessibilityStatus;
    std::unique_ptr<AppActions> m_actions;
    std::unique_ptr<AppActionCollection> m_actionCollection;
    std::unique_ptr<TrayService> m_tray;
    std::unique_ptr<HotkeyService> m_hotkeys;
    std::unique_ptr<DesktopPaletteCollaborators> m_paletteCollaborators;
    std::unique_ptr<PaletteController> m_palette;
    // Owned by the window.
    QPointer<CommandPaletteView> m_paletteView;
    std::unique_ptr<DesktopEditorCollaborators> m_editorCollaborators;
    std::unique_ptr<FullWindowController> m_editor;
    QPointer<FullWindowScreen> m_editorScreen;
    bool m_disposed = false;
};
