/*
 * Probes what the running session offers, has one choice made from the answers, and builds the
 * tray application's facilities from that choice. The order is fixed: the Wayland session and the
 * portals fill in the probe, the choice is made, the portal's keys are started, and only then are
 * the capture and paste backends built. A backend that was chosen but cannot be had is not swapped
 * for the system's; for hotkeys, keystrokes, target and primary selection an inert No... object
 * takes its place.
 */
#include "app/desktop/desktop_platform.h"

#include "desktop/app_actions.h"
#include "desktop/qt_system_clipboard.h"
#include "desktop/screen_info.h"
#include "platform/accessibility_service.h"
#include "platform/clipboard_sequence.h"
#include "platform/desktop_backend_choice.h"
#include "platform/desktop_color_scheme.h"
#include "platform/global_hotkey.h"
#include "platform/keystroke_simulator.h"
#include "platform/keystroke_target.h"
#include "platform/primary_selection.h"
#include "platform/startup_service.h"
#include "platform/window_hints.h"
#ifdef TANDRY_HAVE_WAYLAND
#include "platform/wayland/wlr_desktop_backends.h"
#include "platform/wayland/wlr_session.h"
#endif
#ifdef TANDRY_HAVE_PORTAL
#include "platform/portal/portal_availability.h"
#include "platform/portal/portal_global_shortcuts.h"
#include "platform/portal/portal_host_registration.h"
#include "platform/portal/portal_remote_desktop_keys.h"

#include <QCoroTask>
#include <QDBusConnection>
#endif

#include <QGuiApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPlatform, "tandry.platform")

#ifdef TANDRY_HAVE_WAYLAND
using WaylandSessionPtr = std::shared_ptr<WlrSession>;
#else
using WaylandSessionPtr = std::shared_ptr<void>;
#endif

// One keystroke backend shared by the capture and the paste backends: the
// portal's keys are one session, whose permission is asked for once.
class SharedKeystrokeSimulator final : public KeystrokeSimulator {
public:
    // The pointer must not be null: every call is passed straight on without a check.
    explicit SharedKeystrokeSimulator(std::shared_ptr<KeystrokeSimulator> shared) : m_shared(std::move(shared)) {}
    QCoro::Task<> simulateCopy() override { return m_shared->simulateCopy(); }
    QCoro::Task<> simulatePaste() override { return m_shared->simulatePaste(); }
    QCoro::Task<> simulateTerminalShortcut(TerminalShortcut shortcut) override {
        return m_shared->simulateTerminalShortcut(shortcut);
    }
    bool canSendKeys() const override { return m_shared->canSendKeys(); }

private:
    // Held jointly by the wrappers of both backend sets, so the key session lives until the last
    // holder is gone.
    std::shared_ptr<KeystrokeSimulator> m_shared;
};

// Works in two passes: the portal and Wayland backends go in first, then each slot still empty
// gets the system's backend or an inert one. Each call makes new objects; only the Wayland session
// and the portal keys are common to the sets.
ClipboardManager::Backends clipboardBackends(const DesktopBackendChoice& choice, const WaylandSessionPtr& wayland,
                                             const std::shared_ptr<KeystrokeSimulator>& portalKeys) {
    using Choice = DesktopBackendChoice;
    ClipboardManager::Backends backends;
    // Without portalKeys the slot stays empty here and ends as NoKeystrokeSimulator below, since
    // the choice is not Keys::system.
    if (choice.keys == Choice::Keys::portalRemoteDesktop && portalKeys)
        backends.simulator = std::make_unique<SharedKeystrokeSimulator>(portalKeys);
    backends.clipboard = std::make_unique<QtSystemClipboard>();
#ifdef TANDRY_HAVE_WAYLAND
    if (wayland) {
        if (choice.keys == Choice::Keys::wlrVirtualKeyboard)
            backends.simulator = std::make_unique<WlrKeystrokeSimulator>(wayland);
        // Clipboard and sequence are set as a pair, so both work through the same Wayland session.
        if (choice.clipboard == Choice::Clipboard::wlrDataControl) {
            backends.clipboard = std::make_unique<WlrSystemClipboard>(wayland);
            backends.sequence = std::make_unique<WlrClipboardSequence>(wayland);
        }
        if (choice.windows == Choice::Windows::wlrForeignToplevel)
            backends.target = std::make_unique<WlrKeystrokeTarget>(wayland);
        if (choice.primary == Choice::Primary::wlrDataControl)
            backends.primary = std::make_unique<WlrPrimarySelection>(wayland);
    }
#else
    Q_UNUSED(wayland);
#endif
    if (!backends.simulator)
        backends.simulator = choice.keys == Choice::Keys::system ? KeystrokeSimulator::forPlatform()
                                                                 : std::make_unique<NoKeystrokeSimulator>();
    if (!backends.sequence && choice.clipboard == Choice::Clipboard::toolkit)
        backends.sequence = ClipboardSequence::forPlatform();
    if (!backends.target)
        backends.target = choice.windows == Choice::Windows::system ? KeystrokeTarget::forPlatform()
                                                                    : std::make_unique<NoKeystrokeTarget>();
    if (!backends.primary)
        backends.primary = choice.primary == Choice::Primary::system ? PrimarySelection::forPlatform()
                                                                     : std::make_unique<NoPrimarySelection>();
    return backends;
}

} // namespace

// Defined here rather than in the header, which only forward-declares the facility types;
// unique_ptr needs the complete type to delete its object.
DesktopPlatform::DesktopPlatform() = default;
DesktopPlatform::~DesktopPlatform() = default;
DesktopPlatform::DesktopPlatform(DesktopPlatform&&) noexcept = default;
DesktopPlatform& DesktopPlatform::operator=(DesktopPlatform&&) noexcept = default;

// Call it once the application object exists: the platform name is read from it, and the portal
// probe waits on events.
DesktopPlatform DesktopPlatform::forRunningSystem(bool waylandSession, PortalTokens portalTokens) {
    DesktopBackendProbe probe;
    probe.waylandSession = waylandSession;
    // Can be true together with waylandSession, when the toolkit runs through XWayland.
    probe.toolkitOnX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    WaylandSessionPtr wayland;
#ifdef TANDRY_HAVE_WAYLAND
    if (waylandSession)
        wayland = WlrSession::shared();
    // The shared session can be null, and then the Wayland flags keep their initial values.
    if (wayland) {
        const WaylandProtocols& offered = wayland->protocols();
        // An offered protocol counts only if the session also holds its object: virtualKeyboard
        // offered with keyboard() null gives false.
        probe.virtualKeyboard = offered.virtualKeyboard && wayland->keyboard();
        probe.dataControl = offered.dataControl && wayland->dataControl();
        probe.dataControlPrimary = offered.dataControlPrimary;
        probe.foreignToplevel = offered.foreignToplevel && wayland->toplevels();
    }
#endif
#ifdef TANDRY_HAVE_PORTAL
    // Asked once at start, before any window: the portal answers at once or
    // is not there (the wait is bounded either way).
    if (waylandSession) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            // Registered before the probe, so that the portal calls that follow come from a
            // connection already tied to the application's id.
            registerPortalHostApp(bus, QStringLiteral("app.tandrytext.TandryText"));
            // waitFor runs a nested event loop, so other queued events may be handled before this
            // line returns.
            const PortalAvailability portals = QCoro::waitFor(probePortals(bus, std::chrono::milliseconds(1500)));
            probe.portalGlobalShortcuts = portals.hasGlobalShortcuts();
            probe.portalRemoteDesktop = portals.hasRemoteDesktop();
        }
    }
#else
    Q_UNUSED(portalTokens);
#endif
    const DesktopBackendChoice choice = chooseDesktopBackends(probe);
    if (waylandSession)
        qCInfo(lcPlatform).noquote() << "Wayland session;" << choice.describe();

    DesktopPlatform platform;
    platform.backendChoice = choice;
    std::shared_ptr<KeystrokeSimulator> portalKeys;
#ifdef TANDRY_HAVE_PORTAL
    if (choice.hotkeys == DesktopBackendChoice::Hotkeys::portalGlobalShortcuts)
        platform.globalHotkey = PortalGlobalShortcuts::onSessionBus();
    if (choice.keys == DesktopBackendChoice::Keys::portalRemoteDesktop) {
        std::shared_ptr<PortalRemoteDesktopKeys> keys =
            PortalRemoteDesktopKeys::onSessionBus(PortalRestoreTokenStore{portalTokens.read, portalTokens.write});
        // The permission is asked for now, at start, rather than in the middle
        // of the first capture, where its dialog would take the focus from the
        // program whose text is wanted.
        keys->start();
        portalKeys = std::move(keys);
    }
#endif
    // A portal hotkey set above is kept. If the portal was chosen but is not built in, the result
    // is NoGlobalHotkey, not the system's grab.
    if (!platform.globalHotkey)
        platform.globalHotkey = choice.hotkeys == DesktopBackendChoice::Hotkeys::system
                                    ? GlobalHotkey::forPlatform()
                                    : std::make_unique<NoGlobalHotkey>();
    // Capture and paste-back each get their own backends: a paste may still be
    // restoring the clipboard when the next capture starts.
    platform.captureBackends = clipboardBackends(choice, wayland, portalKeys);
    // Same arguments as for the capture, but separate objects; with portal keys both wrap the one
    // session started above.
    platform.pasteBackends = clipboardBackends(choice, wayland, portalKeys);
    platform.throughXWayland = choice.keysReachX11Only(waylandSession);
    // These do not depend on the choice. clipboardTiming and withTray are not set here and keep
    // their defaults.
    platform.startup = StartupService::forPlatform();
    platform.accessibility = AccessibilityService::forPlatform();
    platform.screens = std::make_unique<QtScreenInfo>();
    platform.windowHints = WindowHints::forPlatform();
    platform.urls = std::make_unique<DesktopUrlOpener>();
    platform.colorScheme = DesktopColorScheme::forPlatform();
    return platform;
}
