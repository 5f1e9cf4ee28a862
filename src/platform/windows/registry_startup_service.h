#pragma once

#include "platform/startup_service.h"
#include "platform/windows/startup_registry.h"

#include <functional>
#include <memory>

// Launch at login through the Windows Run key: the value "Tandry Text" holds
// the quoted path of the executable followed by " --autostart".
class RegistryStartupService final : public StartupService {
public:
    // executablePath answers the running executable's full native path at the
    // time of each write; none means the running application's own.
    explicit RegistryStartupService(std::unique_ptr<StartupRegistry> registry,
                                    std::function<QString()> executablePath = {});

    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<> setEnabled(bool enabled) override;

    // The value name under the Run key.
    static QString valueName();
    // The value written for the executable: "\"<path>\" --autostart".
    static QString commandFor(const QString& executablePath);

private:
    std::unique_ptr<StartupRegistry> m_registry;
    std::function<QString()> m_executablePath;
};
