#pragma once

#include "platform/global_hotkey.h"
#include "platform/hotkey_route_table.h"
#include "platform/windows/win32_hotkey_window.h"

#include <QMap>
#include <QObject>

// Global hotkeys on Windows: one RegisterHotKey per distinct chord (with
// MOD_NOREPEAT) on a message-only window, whose WM_HOTKEY messages are
// routed to every registration of that chord.
class WindowsGlobalHotkey final : public QObject, public GlobalHotkey {
    Q_OBJECT
public:
    explicit WindowsGlobalHotkey(QObject* parent = nullptr);
    ~WindowsGlobalHotkey() override;

    QCoro::Task<Result<std::monostate>> registerHotkey(HotkeyChord chord, PressHandler onPress) override;
    QCoro::Task<> unregisterHotkey(HotkeyChord chord) override;

private:
    Result<std::monostate> _register(const HotkeyChord& chord, PressHandler onPress);
    void _unregister(const QString& identifier);
    void _pressed(int id);
    int _nextId();

    Win32HotkeyWindow m_window;
    HotkeyRouteTable m_routes;
    // Native chord -> RegisterHotKey id, and back.
    QMap<HotkeyRouteTable::NativeKey, int> m_ids;
    QMap<int, HotkeyRouteTable::NativeKey> m_keys;
    int m_lastId = 0;
};
