#pragma once

#include <QCoroTask>
#include <memory>

// The permission check that guards every capture. Sending synthetic keystrokes
// needs no permission on X11 or on Windows, so the service there always
// answers trusted; the check stays in the capture flow so that a system that
// does ask for permission only needs another backend.
class AccessibilityService {
public:
    virtual ~AccessibilityService() = default;

    // Whether this process may send synthetic keystrokes to other programs.
    virtual QCoro::Task<bool> isTrusted() = 0;
    // Opens the system page where the permission is granted; completes at once
    // where there is no such page.
    virtual QCoro::Task<> openSettings() = 0;

    // The service of the running system.
    static std::unique_ptr<AccessibilityService> forPlatform();
};

// For systems that need no permission: always trusted, no settings page.
class TrustedAccessibilityService final : public AccessibilityService {
public:
    QCoro::Task<bool> isTrusted() override;
    QCoro::Task<> openSettings() override;
};
