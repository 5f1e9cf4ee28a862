/*
 * Drives the update scheduler with a fake clock, a temporary preference store and a scripted
 * check, so a day passes by advancing the clock instead of waiting. A typical test sets the answer
 * or the settings, makes a scheduler, waits for its start and then looks at the announced release,
 * the stored time of the last check and the number of checks made. Settings reach the scheduler
 * through callbacks, and a change signal tells it to read them again. The last test swaps the
 * scripted check for the real service and a local HTTP server.
 */
#include "updates/update_scheduler.h"

#include "core/preferences/preference_store.h"
#include "support/fake_clock.h"
#include "support/local_http_server.h"
#include "updates/update_service.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

LatestRelease release(const char* version) {
    LatestRelease result;
    result.version = QString::fromLatin1(version);
    return result;
}

// Stands in for the application settings the scheduler reads and writes.
class FakeUpdateSettings final : public StateNotifierBase {
public:
    bool autoCheck = true;
    // Empty means that no version has been skipped.
    std::optional<QString> skipped;
    // Keeps each skip request, so a test can tell skipping a version from merely dismissing the
    // banner.
    QStringList skipCalls;

    // The callbacks read the fields at call time and hold a bare this, so the settings object must
    // outlive any scheduler using them.
    UpdateSchedulerSettings bindings() {
        return {[this] { return autoCheck; }, [this] { return skipped; },
                [this](const QString& version) {
                    skipCalls.append(version);
                    skipped = version;
                }};
    }
    // The value is stored before the signal, so a listener that reads it back through the bindings
    // sees the new one. Writing autoCheck directly changes it silently.
    void setAutoCheck(bool on) {
        autoCheck = on;
        Q_EMIT changed();
    }
};

class UpdateSchedulerTest : public ::testing::Test {
protected:
    // The store's path comes from dir, which therefore has to be declared before store.
    UpdateSchedulerTest() : store(dir.filePath(QStringLiteral("preferences.json"))) {}

    // A scheduler whose checks answer `next` (changed by the test between checks).
    std::unique_ptr<UpdateScheduler> makeScheduler(std::chrono::milliseconds tick = UpdateScheduler::kCheckInterval) {
        // A coroutine lambda reaches its captures through the lambda object, not its own frame, so
        // that object must live until the check has finished.
        auto check = [this]() -> QCoro::Task<UpdateStatus> {
            // Counted before any wait, so a check counts as soon as it begins.
            ++checks;
            if (checkDelay.count() > 0)
                co_await QCoro::sleepFor(checkDelay);
            UpdateStatus answer = next; // QCoro 0.8 moves from a co_returned lvalue: hand it a copy
            co_return answer;
        };
        return std::make_unique<UpdateScheduler>(UpdateChannel::direct, check, settings.bindings(), store, clock,
                                                 &settings, nullptr, tick);
    }

    // Milliseconds since the epoch in UTC, or empty when no check has been recorded.
    std::optional<qint64> lastCheck() const { return store.getInt(UpdateScheduler::kLastCheckKey); }
    qint64 nowMs() const { return clock.nowUtc().toMSecsSinceEpoch(); }

    QTemporaryDir dir;
    PreferenceStore store;
    FakeClock clock;
    FakeUpdateSettings settings;
    UpdateStatus next = UpdateAvailable{release("1.5.0")};
    int checks = 0;
    std::chrono::milliseconds checkDelay{0};
};

TEST_F(UpdateSchedulerTest, FirstStartChecksRecordsAndAnnounces) {
    auto scheduler = makeScheduler();
    EXPECT_EQ(scheduler->value(), std::nullopt);
    QCoro::waitFor(scheduler->start());
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(scheduler->isTimerActive());
    EXPECT_EQ(lastCheck(), nowMs());
    ASSERT_TRUE(scheduler->value().has_value());
    EXPECT_EQ(scheduler->value()->version, QStringLiteral("1.5.0"));

    QCoro::waitFor(scheduler->start()); // later calls do nothing
    EXPECT_EQ(checks, 1);
}

TEST_F(UpdateSchedulerTest, ChecksAtMostOncePerDay) {
    struct Case {
        std::chrono::milliseconds ago;
        bool checked;
    };
    // The limit is inclusive: 24h is due, one millisecond less is not. The -1h case stores a time
    // one hour ahead of the clock, which must count as due, or a clock set back would hold up
    // checks.
    const Case cases[] = {{23h, false}, {24h - 1ms, false}, {24h, true}, {72h, true}, {-1h, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago.count());
        checks = 0;
        store.setInt(UpdateScheduler::kLastCheckKey, nowMs() - c.ago.count());
        auto scheduler = makeScheduler();
        QCoro::waitFor(scheduler->start());
        EXPECT_EQ(checks, c.checked ? 1 : 0);
        EXPECT_TRUE(scheduler->isTimerActive());
        // A start that makes no check must leave the old time alone; otherwise frequent restarts
        // would keep postponing the next one.
        EXPECT_EQ(lastCheck(), c.checked ? nowMs() : nowMs() - c.ago.count());
    }
}

TEST_F(UpdateSchedulerTest, OutcomesOtherThanFailureAreRecorded) {
    const UpdateStatus outcomes[] = {UpdateUpToDate{QStringLiteral("1.5.0")},
                                     UpdateAheadOfLatest{QStringLiteral("1.6.0"), release("1.5.0")},
                                     UpdateCheckFailed{UpdateService::kConnectionFailedMessage}};
    for (const UpdateStatus& outcome : outcomes) {
        SCOPED_TRACE(outcome.index());
        // Without this, the time recorded for one outcome would make the next check not due.
        store.remove(UpdateScheduler::kLastCheckKey);
        next = outcome;
        auto scheduler = makeScheduler();
        QCoro::waitFor(scheduler->start());
        EXPECT_EQ(scheduler->value(), std::nullopt);
        EXPECT_EQ(lastCheck().has_value(), !std::holds_alternative<UpdateCheckFailed>(outcome));
    }
    // A failed check is retried at the next opportunity.
    checks = 0;
    // The loop leaves the failure in `next` and no recorded time, so both calls are due although
    // the clock never moves.
    auto scheduler = makeScheduler();
    QCoro::waitFor(scheduler->runCheck());
    QCoro::waitFor(scheduler->runCheck());
    EXPECT_EQ(checks, 2);
}

TEST_F(UpdateSchedulerTest, SkippedVersionIsNotAnnouncedButANewerOneIs) {
    settings.skipped = QStringLiteral("1.5.0");
    auto scheduler = makeScheduler();
    QCoro::waitFor(scheduler->start());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(scheduler->value(), std::nullopt);
    // A check that finds only a skipped version still uses up the day's check.
    EXPECT_TRUE(lastCheck().has_value());

    next = UpdateAvailable{release("1.5.1")};
    clock.advance(24h);
    QCoro::waitFor(scheduler->runCheck());
    ASSERT_TRUE(scheduler->value().has_value());
    EXPECT_EQ(scheduler->value()->version, QStringLiteral("1.5.1"));
}

TEST_F(UpdateSchedulerTest, SkipCurrentStoresTheVersionAndHidesTheBanner) {
    auto scheduler = makeScheduler();
    scheduler->skipCurrent(); // nothing shown: nothing to skip
    EXPECT_TRUE(settings.skipCalls.isEmpty());

    QCoro::waitFor(scheduler->start());
    ASSERT_TRUE(scheduler->value().has_value());
    scheduler->skipCurrent();
    EXPECT_EQ(settings.skipCalls, QStringList{QStringLiteral("1.5.0")});
    EXPECT_EQ(scheduler->value(), std::nullopt);

    // The count of two proves that the second check really ran, so the banner is missing because
    // of the skip and not for want of a check.
    clock.advance(25h);
    QCoro::waitFor(scheduler->runCheck());
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(scheduler->value(), std::nullopt); // same release, skipped
}

TEST_F(UpdateSchedulerTest, DismissHidesUntilTheNextDailyCheck) {
    auto scheduler = makeScheduler();
    QCoro::waitFor(scheduler->start());
    ASSERT_TRUE(scheduler->value().has_value());
    scheduler->dismiss();
    EXPECT_EQ(scheduler->value(), std::nullopt);
    // Nothing is stored as skipped, which is why the same version may come back the next day.
    EXPECT_TRUE(settings.skipCalls.isEmpty());

    clock.advance(12h);
    QCoro::waitFor(scheduler->runCheck());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(scheduler->value(), std::nullopt);

    // The two steps add up to 24h since the recorded check, which makes it due again.
    clock.advance(12h);
    QCoro::waitFor(scheduler->runCheck());
    EXPECT_EQ(checks, 2);
    ASSERT_TRUE(scheduler->value().has_value());
}

TEST_F(UpdateSchedulerTest, TurningChecksOffRemovesTheBannerAndStopsTheTimer) {
    auto scheduler = makeScheduler();
    QCoro::waitFor(scheduler->start());
    ASSERT_TRUE(scheduler->value().has_value());

    settings.setAutoCheck(false);
    EXPECT_EQ(scheduler->value(), std::nullopt);
    EXPECT_FALSE(scheduler->isTimerActive());
    // Even an overdue check must not run while checks are off.
    clock.advance(48h);
    QCoro::waitFor(scheduler->runCheck());
    EXPECT_EQ(checks, 1);

    settings.setAutoCheck(true); // due again: the timer restarts and a check runs at once
    // The signal starts this check, so there is no task to wait for; the event loop runs until the
    // counter moves or five seconds pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return checks == 2; }, 5000));
    EXPECT_TRUE(scheduler->isTimerActive());
    EXPECT_TRUE(scheduler->value().has_value());
}

TEST_F(UpdateSchedulerTest, DisabledChecksNeverStart) {
    // Set before the scheduler exists, so no change signal is involved.
    settings.autoCheck = false;
    auto scheduler = makeScheduler();
    QCoro::waitFor(scheduler->start());
    EXPECT_TRUE(scheduler->isStarted());
    EXPECT_FALSE(scheduler->isTimerActive());
    EXPECT_EQ(checks, 0);
    EXPECT_FALSE(lastCheck().has_value());
}

TEST_F(UpdateSchedulerTest, ChecksTurnedOffDuringARequestDoNotShowTheBanner) {
    // The delay suspends the check, leaving room to change the setting while it is in flight.
    checkDelay = 50ms;
    auto scheduler = makeScheduler();
    // QCoro tasks begin running when called, so the check is already under way before the setting
    // changes.
    auto running = scheduler->start();
    settings.setAutoCheck(false);
    QCoro::waitFor(std::move(running));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(scheduler->value(), std::nullopt);
}

TEST_F(UpdateSchedulerTest, EveryTickStartsADueCheck) {
    // Ticks run in real time while the day is measured on the fake clock, so 20ms ticks come often
    // without making a check due.
    auto scheduler = makeScheduler(20ms);
    QCoro::waitFor(scheduler->start());
    EXPECT_EQ(checks, 1);
    QTest::qWait(100); // ticks inside the day do nothing
    EXPECT_EQ(checks, 1);
    clock.advance(24h);
    EXPECT_TRUE(QTest::qWaitFor([&] { return checks == 2; }, 5000));
}

TEST_F(UpdateSchedulerTest, WorksEndToEndWithTheRealService) {
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    server.enqueue(HttpResponse::json(R"({"version":"1.5.0"})"));
    // Declared before the scheduler, whose callback holds a reference to it, so it is destroyed
    // after the scheduler.
    UpdateService service(buildTandryUpdateConfig(QStringLiteral("1.4.2"), server.baseUrl().toString()));
    UpdateScheduler scheduler(
        service.config().channel(), [&service] { return service.checkForUpdate(); }, settings.bindings(), store, clock,
        &settings);
    QCoro::waitFor(scheduler.start());
    ASSERT_TRUE(scheduler.value().has_value());
    EXPECT_EQ(scheduler.value()->version, QStringLiteral("1.5.0"));
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
