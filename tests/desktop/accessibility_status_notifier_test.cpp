/*
 * Checks that the notifier holds the service's latest trust answer, first with a fake whose answer
 * changes and then with the platform's own service.
 */
#include "desktop/accessibility_status_notifier.h"

#include "platform/accessibility_service.h"
#include "support/fake_accessibility_service.h"

#include <QCoroTask>
#include <gtest/gtest.h>

TEST(AccessibilityStatus, HolderShowsTheCheckAndFollowsRefreshes) {
    FakeAccessibilityService service;
    service.trusted = false;
    AccessibilityStatusNotifier holder(service);
    EXPECT_EQ(holder.value(), std::optional<bool>(false));
    service.trusted = true;
    holder.refresh();
    EXPECT_EQ(holder.value(), std::optional<bool>(true));
    // One check comes from construction and one from refresh(); reading value() adds none.
    EXPECT_EQ(service.trustChecks, 2);
}

TEST(AccessibilityStatus, SystemServiceAlwaysTrustsAndHasNoSettingsPage) {
    const auto service = AccessibilityService::forPlatform();
    EXPECT_TRUE(QCoro::waitFor(service->isTrusted()));
    // This must complete even though there is no page to open.
    QCoro::waitFor(service->openSettings());
    AccessibilityStatusNotifier holder(*service);
    EXPECT_EQ(holder.value(), std::optional<bool>(true));
}
