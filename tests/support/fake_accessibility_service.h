#pragma once

#include "platform/accessibility_service.h"

// An accessibility permission the test grants or withholds; opening the
// settings page is counted.
class FakeAccessibilityService final : public AccessibilityService {
public:
    QCoro::Task<bool> isTrusted() override;
    QCoro::Task<> openSettings() override;

    bool trusted = true;
    int trustChecks = 0;
    int settingsOpened = 0;
};
