#pragma once

// Kept free of Qt so that the Windows registry wrapper, which implements it,
// can be compile-checked with a plain Win32 toolchain.
#include <optional>
#include <string>

// The per-user Run key of the Windows registry
// (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run), cut down
// to the three operations launch at login needs. Every operation opens the key,
// does its work and closes the key again before it returns, whatever happened.
class StartupRegistry {
public:
    // Error text of a failed operation; none on success.
    using Error = std::optional<std::wstring>;

    struct Lookup {
        bool exists = false;
        Error error;
    };

    virtual ~StartupRegistry() = default;

    // Whether a value with this name exists under the Run key, whatever its
    // type and content. A key that cannot be opened is an error.
    virtual Lookup runValueExists(const std::wstring& name) = 0;
    // Creates the Run key if needed and sets the named REG_SZ value.
    virtual Error setRunValue(const std::wstring& name, const std::wstring& data) = 0;
    // Creates the Run key if needed and deletes the named value; a value that
    // does not exist is not an error.
    virtual Error deleteRunValue(const std::wstring& name) = 0;
};

inline constexpr wchar_t kStartupRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
