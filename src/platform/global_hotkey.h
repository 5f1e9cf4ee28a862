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
