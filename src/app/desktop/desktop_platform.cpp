#include "app/desktop/desktop_platform.h"

#include "desktop/app_actions.h"
#include "desktop/screen_info.h"
#include "platform/accessibility_service.h"
#include "platform/clipboard_sequence.h"
#include "platform/desktop_color_scheme.h"
#include "platform/global_hotkey.h"
#include "platform/keystroke_simulator.h"
#include "platform/keystroke_target.h"
#include "platform/primary_selection.h"
#include "platform/startup_service.h"
#include "platform/window_hints.h"

namespace {

ClipboardManager::Backends runningSystemClipboardBackends() {
    return {KeystrokeSimulator::forPlatform(), ClipboardSequence::forPlatform(), KeystrokeTarget::forPlatform(),
            PrimarySelection::forPlatform()};
}

} // namespace

DesktopPlatform::DesktopPlatform() = default;
DesktopPlatform::~DesktopPlatform() = default;
DesktopPlatform::DesktopPlatform(DesktopPlatform&&) noexcept = default;
DesktopPlatform& DesktopPlatform::operator=(DesktopPlatform&&) noexcept = default;

DesktopPlatform DesktopPlatform::forRunningSystem() {
    DesktopPlatform platform;
    platform.globalHotkey = GlobalHotkey::forPlatform();
    // Capture and paste-back each get their own backends: a paste may still be
    // restoring the clipboard when the next capture starts.
    platform.captureBackends = runningSystemClipboardBackends();
    platform.pasteBackends = runningSystemClipboardBackends();
    platform.startup = StartupService::forPlatform();
    platform.accessibility = AccessibilityService::forPlatform();
    platform.screens = std::make_unique<QtScreenInfo>();
    platform.windowHints = WindowHints::forPlatform();
    platform.urls = std::make_unique<DesktopUrlOpener>();
    platform.colorScheme = DesktopColorScheme::forPlatform();
    return platform;
}
