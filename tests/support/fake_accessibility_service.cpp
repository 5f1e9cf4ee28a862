/*
 * Counts each call in the public fields, whatever `trusted` answers.
 */
#include "fake_accessibility_service.h"

QCoro::Task<bool> FakeAccessibilityService::isTrusted() {
    ++trustChecks;
    co_return trusted;
}

QCoro::Task<> FakeAccessibilityService::openSettings() {
    ++settingsOpened;
    co_return;
}
