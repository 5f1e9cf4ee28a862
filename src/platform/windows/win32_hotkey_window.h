#pragma once

// Plain Win32 and the standard library only, so it is compile-checked with
// mingw-w64 on Linux.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

// A hidden message-only window that owns RegisterHotKey registrations and
// turns their WM_HOTKEY messages into calls of `onPress(id)`. Qt's event
// dispatcher pumps this thread's messages, so the window needs no loop of its
// own; the callback runs on the user-interface thread.
class Win32HotkeyWindow final {
public:
    using PressCallback = std::function<void(int id)>;

    explicit Win32HotkeyWindow(PressCallback onPress);
    // Releases every hotkey still registered and destroys the window.
    ~Win32HotkeyWindow();
    Win32HotkeyWindow(const Win32HotkeyWindow&) = delete;
    Win32HotkeyWindow& operator=(const Win32HotkeyWindow&) = delete;

    // False when the window could not be created; every registration fails then.
    bool isValid() const { return m_window != nullptr; }

    // RegisterHotKey(window, id, modifiers, virtualKey); answers 0 on success,
    // otherwise the system error code (GetLastError).
    std::uint32_t registerHotkey(int id, std::uint32_t modifiers, std::uint32_t virtualKey);
    void unregisterHotkey(int id);

    // The system's text for an error code, without the trailing line break.
    static std::string errorText(std::uint32_t code);

private:
    void* m_window = nullptr; // HWND
    PressCallback m_onPress;
    std::set<int> m_ids;

    friend struct Win32HotkeyWindowProc;
};

// ERROR_HOTKEY_ALREADY_REGISTERED: another program holds the chord.
inline constexpr std::uint32_t kWin32HotkeyAlreadyRegistered = 1409;
// ERROR_INVALID_WINDOW_HANDLE: answered when the window could not be created.
inline constexpr std::uint32_t kWin32InvalidWindowHandle = 1400;
