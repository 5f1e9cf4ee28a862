/*
 * Creates a message-only window, registers hotkeys against it and passes the id of each WM_HOTKEY
 * message to the callback. The window procedure is a plain C function, so the object's pointer
 * travels through CreateWindowExW into the window's user data and is read back from there on a
 * press. Windows ties the window and its hotkeys to the creating thread, so registering,
 * unregistering and destroying belong on the thread that constructed the object.
 */
#include "platform/windows/win32_hotkey_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

constexpr const wchar_t* kWindowClass = L"TandryTextHotkeyWindow";

} // namespace

// Reaches the private members from the C window procedure.
struct Win32HotkeyWindowProc {
    static LRESULT CALLBACK handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // This message arrives before CreateWindowExW returns and carries its last argument, the
        // owner's this. It still goes on to DefWindowProcW, because answering 0 here would make
        // the creation fail.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message == WM_HOTKEY) {
            auto* owner = reinterpret_cast<Win32HotkeyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (owner && owner->m_onPress)
                owner->m_onPress(static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

Win32HotkeyWindow::Win32HotkeyWindow(PressCallback onPress) : m_onPress(std::move(onPress)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Win32HotkeyWindowProc::handle;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    // A second registration of the class (a second facility object) fails
    // with ERROR_CLASS_ALREADY_EXISTS, which is fine: the class is the same.
    RegisterClassExW(&windowClass);
    m_window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

Win32HotkeyWindow::~Win32HotkeyWindow() {
    if (!m_window)
        return;
    const HWND window = static_cast<HWND>(m_window);
    for (int id : m_ids)
        UnregisterHotKey(window, id);
    // DestroyWindow sends further messages to the procedure; with the slot cleared, they find no
    // owner that is being torn down.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

std::uint32_t Win32HotkeyWindow::registerHotkey(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
    if (!m_window)
        return kWin32InvalidWindowHandle;
    if (!RegisterHotKey(static_cast<HWND>(m_window), id, modifiers, virtualKey))
        return static_cast<std::uint32_t>(GetLastError());
    // Recorded only after success, so that the destructor and unregisterHotkey release just what
    // this window really holds.
    m_ids.insert(id);
    return 0;
}

void Win32HotkeyWindow::unregisterHotkey(int id) {
    // erase answers 0 for an id that was never registered or is already released, so a repeated
    // call does nothing.
    if (!m_window || m_ids.erase(id) == 0)
        return;
    UnregisterHotKey(static_cast<HWND>(m_window), id);
}

std::string Win32HotkeyWindow::errorText(std::uint32_t code) {
    char* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function expects the address of a pointer, hence the
    // cast, and the text it allocates must be given back with LocalFree.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length && buffer ? std::string(buffer, length) : std::string();
    if (buffer)
        LocalFree(buffer);
    // Cuts from the end only: "Access is denied.\r\n" becomes "Access is denied", while full stops
    // inside the text stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "system error " + std::to_string(code);
    return text;
}
