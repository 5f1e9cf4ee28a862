#pragma once

// Plain Win32 and the standard library only, so it is compile-checked with
// mingw-w64 on Linux.
#include "platform/windows/startup_registry.h"

// The current user's Run key through advapi32. Each call opens the key, does
// one thing and closes it again; every handle is closed on every path.
class WindowsStartupRegistry final : public StartupRegistry {
public:
    Lookup runValueExists(const std::wstring& name) override;
    Error setRunValue(const std::wstring& name, const std::wstring& data) override;
    Error deleteRunValue(const std::wstring& name) override;
};
