#include "platform/windows/registry_startup_service.h"

#include "platform/windows/windows_startup_registry.h"

// Windows starts programs at login from the current user's Run key.
std::unique_ptr<StartupService> StartupService::forPlatform() {
    return std::make_unique<RegistryStartupService>(std::make_unique<WindowsStartupRegistry>());
}
