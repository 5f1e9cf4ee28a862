#pragma once

#include "desktop/clipboard_manager.h"
#include "platform/desktop_backend_choice.h"

#include <QString>
#include <functional>
#include <memory>

class AccessibilityService;
class DesktopColorScheme;
class GlobalHotkey;
class ScreenInfo;
class StartupService;
class UrlOpener;
class WindowHints;

// The desktop facilities the tray application runs on; tests hand in
// recording fakes.
struct DesktopPlatform {
    DesktopPlatform();
    ~DesktopPlatform();
    DesktopPlatform(DesktopPlatform&&) noexcept;
    DesktopPlatform& operator=(DesktopPlatform&&) noexcept;

    std::unique_ptr<GlobalHotkey> globalHotkey;
    ClipboardManager::Backends captureBackends;
    ClipboardManager::Backends pasteBackends;
    ClipboardManager::Timing clipboardTiming;
    std::unique_ptr<StartupService> startup;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<ScreenInfo> screens;
    std::unique_ptr<WindowHints> windowHints;
    std::unique_ptr<UrlOpener> urls;
    // The desktop's dark/light preference the "system" theme follows; none
    // (tests) leaves that mode to the desktop's palette at start.
    std::unique_ptr<DesktopColorScheme> colorScheme;
    // No tray icon (tests without a tray host).
    bool withTray = true;
    // A Wayland session where synthetic keys reach X11 applications only
    // (through XWayland), which the user is told once.
    bool throughXWayland = false;
    // Which backend serves each facility.
    DesktopBackendChoice backendChoice;

    // Where the desktop portal's permission token for sending keys is kept.
    struct PortalTokens {
        std::function<QString()> read;
        std::function<void(const QString&)> write;
    };

    // The backends of the running window system; in a Wayland session the
    // best of what the compositor and the portal offer.
    static DesktopPlatform forRunningSystem(bool waylandSession = false, PortalTokens portalTokens = {});
};
