#pragma once

#include "core/models/hotkey_chord.h"
#include "core/utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The system-wide hotkey facility: grabs a chord for the whole desktop and
// reports its key presses, whichever program has the keyboard focus.
class GlobalHotkey {
public:
    using PressHandler = std::function<void()>;

    virtual ~GlobalHotkey() = default;

    // Grabs `chord` system-wide under chord.identifier. `onPress` runs on the
    // user-interface thread from the event loop (never inside the native event
    // handling), once per press of the chord; releases do not call it.
    // Registering an identifier that is already registered replaces that
    // registration. Fails with a readable reason, and holds nothing, when the
    // chord cannot be expressed on this system or another program holds it.
    virtual QCoro::Task<Result<std::monostate>> registerHotkey(HotkeyChord chord, PressHandler onPress) = 0;
    // Releases the registration of chord.identifier; nothing happens when
    // there is none. Only the identifier matters.
    virtual QCoro::Task<> unregisterHotkey(HotkeyChord chord) = 0;

    // The window system's time stamp of the last press delivered to a handler
    // (X11 server time); none where the system has no such thing. A window
    // shown because of that press is activated with it, which is how a window
    // manager tells a user's request from focus stealing.
    virtual std::optional<quint32> lastPressTime() const { return std::nullopt; }

    // The backend of the running window system (X11 key grabs, Win32
    // RegisterHotKey), or one that refuses every chord where no global
    // hotkeys exist (the offscreen platform, Wayland).
    static std::unique_ptr<GlobalHotkey> forPlatform();
};

// Refuses every chord with a reason, so the application keeps running (with
// its hotkeys logged as unavailable) where the system offers no global grabs.
class NoGlobalHotkey final : public GlobalHotkey {
public:
    QCoro::Task<Result<std::monostate>> registerHotkey(HotkeyChord chord, PressHandler onPress) override;
    QCoro::Task<> unregisterHotkey(HotkeyChord chord) override;
};

// The reason a chord is refused because another program already holds it.
inline constexpr const char* kHotkeyTakenMessage = "the key combination is already taken by another application";

// Which registrations share one native grab. The same chord may be bound
// twice (the palette and a transform, or two transforms): a second native
// grab of the same chord by the same program is refused on Windows and
// silently merged on X11, and releasing it once would release it for both.
// So the backends grab a native chord once, count its users, and release it
// with the last one. `NativeKey` is the backend's own packing of the chord.
class HotkeyRouteTable {
public:
    using NativeKey = quint64;

    // Records the registration; answers true when it is the first user of
    // `nativeKey`, so that the caller has to grab it. The identifier must not
    // be registered (remove it first).
    bool add(const QString& identifier, NativeKey nativeKey, GlobalHotkey::PressHandler handler);
    // Forgets the registration; answers its native key when it was that key's
    // last user, so that the caller has to release the grab.
    std::optional<NativeKey> remove(const QString& identifier);
    bool contains(const QString& identifier) const { return m_routes.contains(identifier); }
    bool isGrabbed(NativeKey nativeKey) const;
    // The handlers of every registration of `nativeKey`, in registration order.
    QList<GlobalHotkey::PressHandler> handlersFor(NativeKey nativeKey) const;
    // Every grabbed native key, once each.
    QList<NativeKey> grabbedKeys() const;

private:
    struct Route {
        NativeKey nativeKey;
        GlobalHotkey::PressHandler handler;
        quint64 order;
    };
    QMap<QString, Route> m_routes;
    quint64 m_nextOrder = 0;
};

// What RegisterHotKey needs for a chord: the MOD_* flags (MOD_NOREPEAT
// included, so holding the chord does not fire it again and again) and the
// virtual-key code.
struct WindowsHotkeyCode {
    quint32 modifiers = 0;
    quint32 virtualKey = 0;
};

// MOD_NOREPEAT: only the first press of a held chord is reported.
inline constexpr quint32 kWindowsModNoRepeat = 0x4000;

// Maps a chord through the key tables. Fails for keys without a virtual-key
// code and for Caps Lock or Fn, which RegisterHotKey cannot require; ignoring
// them would grab a broader chord than the user chose.
Result<WindowsHotkeyCode> windowsHotkeyCodeFor(const HotkeyChord& chord);
