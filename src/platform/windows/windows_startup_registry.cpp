/*
 * Looks up, writes and deletes string values under the current user's startup key. Each operation
 * opens the key into a local holder, whose destructor closes it on every return, and turns a
 * failing code into readable text. The lookup opens the key for reading only, while writing and
 * deleting go through a shared helper that creates the key when it is missing.
 */
#include "platform/windows/windows_startup_registry.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// KEY_READ | KEY_WRITE = 0x2001F, for creating the key and changing values.
constexpr REGSAM kReadWriteAccess = KEY_READ | KEY_WRITE;

// Closes the key it holds when it goes out of scope.
class RegistryKey {
public:
    RegistryKey() = default;
    // A copy would hold the same handle, and both destructors would close it.
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    // Out-parameter for the open calls. Use it on an empty holder only, since a handle already
    // stored would be overwritten without being closed.
    HKEY* receive() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The system's text for the error code, followed by the code itself so that
// an empty or localised message still says what happened.
std::wstring errorText(const wchar_t* operation, LONG code) {
    std::wstring text = operation;
    text += L": ";
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, hence the LocalFree below.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length > 0 && buffer) {
        std::wstring message(buffer, length);
        // System messages end in a line break; trimming it keeps the code on the same line, as in
        // "RegOpenKeyExW: Access is denied. (error 5)".
        while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
            message.pop_back();
        text += message;
        text += L' ';
    }
    if (buffer)
        LocalFree(buffer);
    text += L"(error ";
    text += std::to_wstring(code);
    text += L')';
    return text;
}

LONG openForWriting(RegistryKey& key) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, kStartupRunKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWriteAccess,
                           nullptr, key.receive(), nullptr);
}

} // namespace

StartupRegistry::Lookup WindowsStartupRegistry::runValueExists(const std::wstring& name) {
    RegistryKey key;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kStartupRunKeyPath, 0, KEY_READ, key.receive());
    if (opened != ERROR_SUCCESS)
        return {false, errorText(L"RegOpenKeyExW", opened)};
    // Null type and data pointers ask only whether the value exists, so its content and type play
    // no part.
    const LONG queried = RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (queried == ERROR_SUCCESS)
        return {true, std::nullopt};
    // An absent value is an ordinary "no", without an error text.
    if (queried == ERROR_FILE_NOT_FOUND)
        return {false, std::nullopt};
    return {false, errorText(L"RegQueryValueExW", queried)};
}

StartupRegistry::Error WindowsStartupRegistry::setRunValue(const std::wstring& name, const std::wstring& data) {
    RegistryKey key;
    const LONG opened = openForWriting(key);
    if (opened != ERROR_SUCCESS)
        return errorText(L"RegCreateKeyExW", opened);
    // REG_SZ data is counted in bytes and includes the terminating zero.
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    const LONG written =
        RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    if (written != ERROR_SUCCESS)
        return errorText(L"RegSetValueExW", written);
    return std::nullopt;
}

StartupRegistry::Error WindowsStartupRegistry::deleteRunValue(const std::wstring& name) {
    RegistryKey key;
    const LONG opened = openForWriting(key);
    if (opened != ERROR_SUCCESS)
        return errorText(L"RegCreateKeyExW", opened);
    const LONG deleted = RegDeleteValueW(key.get(), name.c_str());
    // A value that is already gone counts as deleted, so repeating the call succeeds.
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
        return errorText(L"RegDeleteValueW", deleted);
    return std::nullopt;
}
