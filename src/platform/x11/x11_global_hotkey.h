#pragma once

#include "platform/global_hotkey.h"
#include "platform/hotkey_route_table.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMap>
#include <QObject>
#include <functional>
#include <memory>

struct _XDisplay;

// Which modifier bit the keyboard's modifier map gives to the keys whose bit
// is not fixed by the protocol. Defaults are the usual X server layout.
struct X11ModifierMasks {
    quint32 alt = 1u << 3;     // Mod1
    quint32 meta = 1u << 6;    // Mod4 (Super)
    quint32 numLock = 1u << 4; // Mod2
};

// One passive grab: the keycode and the exact modifier state it requires.
struct X11KeyGrab {
    quint32 keycode = 0;
    quint32 modifiers = 0;
};

// Maps a chord to its grab through the key tables: a physical key grabs the
// keycode of its position (evdev code + 8); a logical key grabs whatever key
// carries its symbol on the current layout (`keycodeForKeysym`, 0 for none),
// falling back to the position of that key on a US layout. Fails for unknown
// keys and for Fn, which never reaches the X server: grabbing without it
// would take the bare key from every program.
Result<X11KeyGrab> x11KeyGrabFor(const HotkeyChord& chord, const X11ModifierMasks& masks,
                                 const std::function<quint32(quint32 keysym)>& keycodeForKeysym);

// The lock bits (Caps Lock, Num Lock) that must not matter for `grab`: all of
// them except one the chord itself requires.
quint32 x11IgnoredLockBits(const X11KeyGrab& grab, const X11ModifierMasks& masks);
// Every modifier state to grab so that the chord works whatever the lock keys
// are: the chord's modifiers combined with each subset of `ignoredLocks`.
QList<quint32> x11LockVariants(quint32 modifiers, quint32 ignoredLocks);
// Whether a key event's state is the chord's modifiers once the ignored lock
// bits and the pointer-button bits are taken out.
bool x11StateMatches(quint32 eventState, quint32 modifiers, quint32 ignoredLocks);

// Global hotkeys on X11: a passive key grab on the root window for every
// lock-key combination, checked synchronously so that a chord held by another
// program is reported as a failed registration, and key presses picked out of
// Qt's own xcb event stream. Holding the chord down reports one press: the
// keyboard's auto-repeat would otherwise start a capture for every repeat.
class X11GlobalHotkey final : public QObject, public GlobalHotkey, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `display` is the application's own X connection (key events for the
    // grabs arrive on it); the filter is installed on the running application.
    explicit X11GlobalHotkey(_XDisplay* display, QObject* parent = nullptr);
    // Releases every grab this object still holds.
    ~X11GlobalHotkey() override;

    // The backend on Qt's X connection, or NoGlobalHotkey when the
    // application does not run on X11.
    static std::unique_ptr<GlobalHotkey> fromApplication();

    QCoro::Task<Result<std::monostate>> registerHotkey(HotkeyChord chord, PressHandler onPress) override;
    QCoro::Task<> unregisterHotkey(HotkeyChord chord) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::optional<quint32> lastPressTime() const override { return m_lastPressTime; }

private:
    struct ActiveGrab {
        X11KeyGrab grab;
        quint32 ignoredLocks = 0;
        // Key-repeat tracking, in server time (milliseconds, wrapping).
        bool held = false;
        quint32 lastPressTime = 0;
        std::optional<quint32> lastReleaseTime;
    };

    // Whether a press of `active` is the keyboard's auto-repeat of the chord
    // still held down rather than a new press; records the press.
    bool _isRepeat(ActiveGrab& active, quint32 time) const;
    void _readRepeatRate();

    Result<std::monostate> _register(const HotkeyChord& chord, PressHandler onPress);
    void _unregister(const QString& identifier);
    X11ModifierMasks _currentMasks() const;
    // Grabs every lock variant; on a refusal releases the variants already
    // taken and answers the reason.
    std::optional<QString> _grab(const ActiveGrab& active);
    void _ungrab(const ActiveGrab& active);

    _XDisplay* m_display;
    unsigned long m_root = 0;
    std::optional<quint32> m_lastPressTime;
    HotkeyRouteTable m_routes;
    QMap<HotkeyRouteTable::NativeKey, ActiveGrab> m_grabs;
    // The keyboard's auto-repeat delay and interval in milliseconds.
    quint32 m_repeatDelay = 660;
    quint32 m_repeatInterval = 40;
};
