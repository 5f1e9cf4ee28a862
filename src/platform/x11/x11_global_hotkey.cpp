#include "platform/x11/x11_global_hotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

Q_LOGGING_CATEGORY(lcX11Hotkey, "tandry.hotkeys.x11")

// The request code of the grab whose error we wait for; any other error seen
// while trapping belongs to someone else and goes to the previous handler.
constexpr unsigned char kGrabKeyRequest = X_GrabKey;
// Modifier bits of a key event's state; the bits above are pointer buttons.
constexpr quint32 kModifierBits = 0xff;

// Xlib's error handler is a plain function with no user data, so the trap has
// to report through file-level state. It is only set between installing and
// restoring the handler around one synchronous round trip on this thread.
int g_trappedError = Success;
XErrorHandler g_previousHandler = nullptr;

int trapGrabError(Display* display, XErrorEvent* event) {
    if (event->request_code == kGrabKeyRequest) {
        if (g_trappedError == Success)
            g_trappedError = event->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

quint32 modifierBitOf(Display* display, const XModifierKeymap* map, std::initializer_list<KeySym> keysyms) {
    for (KeySym keysym : keysyms) {
        const KeyCode keycode = XKeysymToKeycode(display, keysym);
        if (keycode == 0)
            continue;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (map->modifiermap[modifier * map->max_keypermod + i] == keycode)
                    return 1u << modifier;
            }
        }
    }
    return 0;
}

HotkeyRouteTable::NativeKey nativeKeyOf(const X11KeyGrab& grab) {
    return (HotkeyRouteTable::NativeKey(grab.keycode) << 32) | grab.modifiers;
}

} // namespace

Result<X11KeyGrab> x11KeyGrabFor(const HotkeyChord& chord, const X11ModifierMasks& masks,
                                 const std::function<quint32(quint32 keysym)>& keycodeForKeysym) {
    const KeyInfo* info = chord.key.info();
    if (!info)
        return Result<X11KeyGrab>::failure(QString::fromLatin1(kInvalidKeyboardKeyMessage));
    X11KeyGrab grab;
    grab.keycode = info->x11Keycode();
    if (chord.key.isLogical() && keycodeForKeysym) {
        // A logical key means the symbol, wherever the layout puts it.
        if (const quint32 keycode = keycodeForKeysym(info->x11Keysym))
            grab.keycode = keycode;
    }
    for (HotkeyModifier modifier : chord.modifiers.value_or(QList<HotkeyModifier>())) {
        switch (modifier) {
        case HotkeyModifier::alt:
            grab.modifiers |= masks.alt;
            break;
        case HotkeyModifier::meta:
            grab.modifiers |= masks.meta;
            break;
        case HotkeyModifier::fn:
            return Result<X11KeyGrab>::failure(
                QStringLiteral("the modifier Fn cannot be part of a global hotkey on X11"));
        default:
            grab.modifiers |= x11ModifierMask(modifier);
            break;
        }
    }
    return Result<X11KeyGrab>::success(grab);
}

quint32 x11IgnoredLockBits(const X11KeyGrab& grab, const X11ModifierMasks& masks) {
    return (LockMask | masks.numLock) & ~grab.modifiers;
}

QList<quint32> x11LockVariants(quint32 modifiers, quint32 ignoredLocks) {
    QList<quint32> variants;
    // Every subset of the ignored bits: count through them as a bit set.
    quint32 subset = 0;
    do {
        variants.append(modifiers | subset);
        subset = (subset - ignoredLocks) & ignoredLocks;
    } while (subset != 0);
    return variants;
}

bool x11StateMatches(quint32 eventState, quint32 modifiers, quint32 ignoredLocks) {
    return (eventState & kModifierBits & ~ignoredLocks) == modifiers;
}

X11GlobalHotkey::X11GlobalHotkey(Display* display, QObject* parent) : QObject(parent), m_display(display) {
    if (m_display)
        m_root = DefaultRootWindow(m_display);
    if (auto* app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

X11GlobalHotkey::~X11GlobalHotkey() {
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (!m_display)
        return;
    for (const ActiveGrab& active : std::as_const(m_grabs))
        _ungrab(active);
    XSync(m_display, False);
}

std::unique_ptr<GlobalHotkey> X11GlobalHotkey::fromApplication() {
    Display* display = nullptr;
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        display = x11->display();
    if (!display)
        return std::make_unique<NoGlobalHotkey>();
    return std::make_unique<X11GlobalHotkey>(display);
}

std::unique_ptr<GlobalHotkey> GlobalHotkey::forPlatform() {
    return X11GlobalHotkey::fromApplication();
}

QCoro::Task<Result<std::monostate>> X11GlobalHotkey::registerHotkey(HotkeyChord chord, PressHandler onPress) {
    co_return _register(chord, std::move(onPress));
}

QCoro::Task<> X11GlobalHotkey::unregisterHotkey(HotkeyChord chord) {
    _unregister(chord.identifier);
    co_return;
}

Result<std::monostate> X11GlobalHotkey::_register(const HotkeyChord& chord, PressHandler onPress) {
    if (!m_display)
        return Result<std::monostate>::failure(QStringLiteral("no X11 display"));
    _unregister(chord.identifier);

    const X11ModifierMasks masks = _currentMasks();
    _readRepeatRate();
    Display* display = m_display;
    const Result<X11KeyGrab> grab =
        x11KeyGrabFor(chord, masks, [display](quint32 keysym) { return quint32(XKeysymToKeycode(display, keysym)); });
    if (!grab)
        return Result<std::monostate>::failure(grab.error());

    const HotkeyRouteTable::NativeKey nativeKey = nativeKeyOf(grab.value());
    if (!m_routes.isGrabbed(nativeKey)) {
        ActiveGrab active;
        active.grab = grab.value();
        active.ignoredLocks = x11IgnoredLockBits(grab.value(), masks);
        if (const std::optional<QString> refused = _grab(active))
            return Result<std::monostate>::failure(*refused);
        m_grabs.insert(nativeKey, active);
    }
    m_routes.add(chord.identifier, nativeKey, std::move(onPress));
    return Result<std::monostate>::success({});
}

void X11GlobalHotkey::_unregister(const QString& identifier) {
    const std::optional<HotkeyRouteTable::NativeKey> released = m_routes.remove(identifier);
    if (!released || !m_display)
        return;
    const auto it = m_grabs.constFind(*released);
    if (it == m_grabs.constEnd())
        return;
    _ungrab(*it);
    m_grabs.erase(it);
    // A round trip, so that the chord is free for other programs (or a new
    // registration elsewhere) by the time this call completes.
    XSync(m_display, False);
}

X11ModifierMasks X11GlobalHotkey::_currentMasks() const {
    X11ModifierMasks masks;
    XModifierKeymap* map = XGetModifierMapping(m_display);
    if (!map)
        return masks;
    // The layout decides which ModN bit Alt, Super and Num Lock set; the
    // defaults only stand in when a key is missing from the map.
    if (const quint32 alt = modifierBitOf(m_display, map, {XK_Alt_L, XK_Alt_R}))
        masks.alt = alt;
    if (const quint32 meta = modifierBitOf(m_display, map, {XK_Super_L, XK_Super_R, XK_Meta_L, XK_Meta_R}))
        masks.meta = meta;
    // Without Num Lock in the map no bit needs to be ignored for it.
    masks.numLock = modifierBitOf(m_display, map, {XK_Num_Lock});
    XFreeModifiermap(map);
    return masks;
}

std::optional<QString> X11GlobalHotkey::_grab(const ActiveGrab& active) {
    // Errors of earlier requests must not be taken for ours.
    XSync(m_display, False);
    g_trappedError = Success;
    g_previousHandler = XSetErrorHandler(trapGrabError);
    const QList<quint32> variants = x11LockVariants(active.grab.modifiers, active.ignoredLocks);
    for (quint32 modifiers : variants) {
        // owner_events False: the press always comes to the root window, even
        // when one of our own windows has the focus, so the palette never sees
        // the chord as typing.
        XGrabKey(m_display, int(active.grab.keycode), modifiers, m_root, False, GrabModeAsync, GrabModeAsync);
    }
    XSync(m_display, False);
    XSetErrorHandler(g_previousHandler);
    g_previousHandler = nullptr;
    const int error = g_trappedError;
    g_trappedError = Success;
    if (error == Success)
        return std::nullopt;

    // Some variants may have been granted before the refusal; a half-held
    // chord would still swallow the key in some lock states.
    _ungrab(active);
    XSync(m_display, False);
    if (error == BadAccess) {
        qCWarning(lcX11Hotkey) << "key grab refused: keycode" << active.grab.keycode << "modifiers"
                               << active.grab.modifiers << "is held by another client";
        return QString::fromLatin1(kHotkeyTakenMessage);
    }
    char text[256] = {};
    XGetErrorText(m_display, error, text, sizeof(text));
    return QStringLiteral("the X server refused the key grab (%1)").arg(QString::fromLocal8Bit(text));
}

void X11GlobalHotkey::_ungrab(const ActiveGrab& active) {
    for (quint32 modifiers : x11LockVariants(active.grab.modifiers, active.ignoredLocks))
        XUngrabKey(m_display, int(active.grab.keycode), modifiers, m_root);
}

bool X11GlobalHotkey::_isRepeat(ActiveGrab& active, quint32 time) const {
    // With detectable auto-repeat on, repeats come as presses with no release
    // between them; with it off, each repeat is a release and a press with
    // the same time stamp. A release can also go unseen: the capture
    // ends our keyboard grab before the user lets go, and the release then
    // goes to the focused window. So a held key counts as repeating only
    // while presses keep coming within the keyboard's repeat timing.
    const bool pairedWithRelease = active.lastReleaseTime && *active.lastReleaseTime == time;
    const bool withinRepeatTiming = quint32(time - active.lastPressTime) <= m_repeatDelay + m_repeatInterval;
    const bool repeat = pairedWithRelease || (active.held && withinRepeatTiming);
    active.held = true;
    active.lastPressTime = time;
    return repeat;
}

void X11GlobalHotkey::_readRepeatRate() {
    unsigned int delay = 0;
    unsigned int interval = 0;
    if (XkbGetAutoRepeatRate(m_display, XkbUseCoreKbd, &delay, &interval) && delay > 0) {
        m_repeatDelay = delay;
        m_repeatInterval = interval;
    }
}

bool X11GlobalHotkey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_grabs.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Grabbed keys are reported on the root window; a key delivered to one of
    // our own windows is ordinary typing.
    if (key->event != m_root)
        return false;
    if (type == XCB_KEY_RELEASE) {
        // The modifiers may already be up when the key itself is released.
        for (ActiveGrab& active : m_grabs) {
            if (active.grab.keycode == key->detail) {
                active.held = false;
                active.lastReleaseTime = key->time;
            }
        }
        return false;
    }
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        ActiveGrab& active = it.value();
        if (key->detail != active.grab.keycode ||
            !x11StateMatches(key->state, active.grab.modifiers, active.ignoredLocks))
            continue;
        if (_isRepeat(active, key->time))
            return true;
        m_lastPressTime = key->time;
        const QList<PressHandler> handlers = m_routes.handlersFor(it.key());
        // Handlers start captures and may change the registrations; they run
        // from the event loop, not from inside Qt's event processing.
        QMetaObject::invokeMethod(
            this,
            [handlers] {
                for (const PressHandler& handler : handlers) {
                    if (handler)
                        handler();
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}
