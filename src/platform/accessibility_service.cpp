#include "platform/accessibility_service.h"

QCoro::Task<bool> TrustedAccessibilityService::isTrusted() {
    co_return true;
}

QCoro::Task<> TrustedAccessibilityService::openSettings() {
    co_return;
}

// Both supported window systems (X11 and Windows) let any process send
// synthetic input, so one answer serves every build.
std::unique_ptr<AccessibilityService> AccessibilityService::forPlatform() {
    return std::make_unique<TrustedAccessibilityService>();
}
