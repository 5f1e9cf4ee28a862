/*
 * Checks the two holders that publish whether launching at login is supported and whether it is
 * enabled, on top of a fake service that counts its calls. A holder reads the service while it is
 * being built, and later reads come from a refresh or follow a write. The shown value is what the
 * service reports back, not what was requested.
 */
#include "desktop/startup_enabled_notifier.h"
#include "desktop/startup_supported_notifier.h"

#include "support/fake_startup_service.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(StartupProviders, HoldersTakeTheServicesFirstAnswer) {
    struct Case {
        bool supported;
        bool enabled;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        // Declared before the holders, which work on it by reference, so it outlives them.
        FakeStartupService service;
        service.supported = c.supported;
        service.enabled = c.enabled;
        StartupSupportedNotifier supported(service);
        StartupEnabledNotifier enabled(service);
        EXPECT_EQ(supported.value(), std::optional<bool>(c.supported));
        EXPECT_EQ(enabled.value(), std::optional<bool>(c.enabled));
    }
}

// The fake turns the entry on when it is brought up to date. A holder that read first would
// therefore show false, and readsBeforeKeepCurrent would not be zero.
TEST(StartupProviders, EntryIsBroughtUpToDateBeforeTheFirstRead) {
    FakeStartupService service;
    service.keepCurrentEnables = true;
    StartupEnabledNotifier holder(service);
    EXPECT_EQ(service.keepCurrentCalls, 1);
    EXPECT_EQ(service.readsBeforeKeepCurrent, 0);
    EXPECT_EQ(service.enabledReads, 1);
    EXPECT_EQ(holder.value(), std::optional<bool>(true)) << "the first read sees the entry as kept current";
    holder.refresh();
    EXPECT_EQ(service.keepCurrentCalls, 1) << "only once, when the holder is made";
}

// When the write is refused the second read returns the old state, so a refused enable ends at
// false.
TEST(StartupProviders, SetEnabledStoresWhatTheEntryHoldsAfterTheWrite) {
    struct Case {
        const char* name;
        bool before;
        bool requested;
        bool writesFail;
        bool shown;
    };
    const Case cases[] = {
        {"enable", false, true, false, true},
        {"disable", true, false, false, false},
        {"refused enable stays off", false, true, true, false},
        {"refused disable stays on", true, false, true, true},
    };
    for (const Case& c : cases) {
        FakeStartupService service;
        service.enabled = c.before;
        service.writesFail = c.writesFail;
        StartupEnabledNotifier holder(service);
        // Attached after the holder is built, so the count covers setEnabled alone. One change is
        // expected even when the value ends up as it was, as in the refused cases.
        QSignalSpy changes(&holder, &StateNotifierBase::changed);
        QCoro::waitFor(holder.setEnabled(c.requested));
        EXPECT_EQ(service.writes, QList<bool>{c.requested}) << c.name;
        EXPECT_EQ(holder.value(), std::optional<bool>(c.shown)) << c.name;
        EXPECT_EQ(service.enabledReads, 2) << c.name << ": read at build and again after the write";
        EXPECT_EQ(changes.count(), 1) << c.name;
    }
}

TEST(StartupProviders, RefreshPicksUpAChangeMadeOutsideTheApplication) {
    FakeStartupService service;
    StartupEnabledNotifier holder(service);
    ASSERT_EQ(holder.value(), std::optional<bool>(false));
    service.enabled = true;
    holder.refresh();
    EXPECT_EQ(holder.value(), std::optional<bool>(true));
    // A refresh only reads; it must not write the entry back.
    EXPECT_TRUE(service.writes.isEmpty());
}
