#include "services/platform/startup_registry_service.h"

#include "services/platform/windows/startup_registry_windows.h"

// Windows starts programs at login from the current user's Run key.
std::unique_ptr<StartupService> StartupService::forPlatform() {
    return std::make_unique<RegistryStartupService>(std::make_unique<WindowsStartupRegistry>());
}
