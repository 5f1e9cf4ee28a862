/*
 * Covers the path from stored usage events to the figures shown to the user. A period and the
 * clock give a cutoff, the recorder returns the events from that cutoff on, summarizeUsage adds
 * them up into totals and rows per task and per model, and the format functions turn the sums into
 * short text. The first tests check these steps separately on literal values; the later ones run
 * loadUsageSummary over a real database with a fake clock, and finally over a recorder that fails.
 */
#include "ai/usage/usage_summary.h"

#include "ai/usage/database_usage_recorder.h"
#include "core/database/database.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The odd time of day, with milliseconds, shows that cutoffs count back from the exact instant and
// are not rounded to midnight.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 26, 53, 500), QTimeZone::utc());

// Task and model come first because the breakdowns group by them; time and provider have defaults
// since most summaries here don't depend on them.
UsageEvent event(QString task, QString model, qint64 in, qint64 out, double cost, QDateTime at = kNow,
                 AiProvider provider = AiProvider::openai) {
    return UsageEvent(at, provider, std::move(model), in, out, cost, std::move(task));
}

TEST(UsageSummaryTest, PeriodsInChipOrderWithLabelsAndCutoffs) {
    struct Case {
        UsagePeriod period;
        const char* label;
        std::optional<QDateTime> cutoff;
    };
    // February 2026 has 28 days, so 30 days before 14 March is 12 February. The period without a
    // limit has no cutoff at all, which the recorder's query takes as no lower bound.
    const Case cases[] = {
        {UsagePeriod::twentyFourHours, "24h", QDateTime(QDate(2026, 3, 13), QTime(9, 26, 53, 500), QTimeZone::utc())},
        {UsagePeriod::sevenDays, "7d", QDateTime(QDate(2026, 3, 7), QTime(9, 26, 53, 500), QTimeZone::utc())},
        {UsagePeriod::thirtyDays, "30d", QDateTime(QDate(2026, 2, 12), QTime(9, 26, 53, 500), QTimeZone::utc())},
        {UsagePeriod::all, "All", std::nullopt},
    };
    // Must hold before the loop, which uses one index for both arrays. It also fails when a period
    // is added without a case here.
    ASSERT_EQ(std::size(kAllUsagePeriods), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(kAllUsagePeriods[i], c.period) << i;
        EXPECT_EQ(usagePeriodLabel(c.period), QString::fromLatin1(c.label));
        const std::optional<QDateTime> cutoff = usagePeriodCutoff(c.period, kNow);
        EXPECT_EQ(cutoff, c.cutoff) << c.label;
        if (cutoff) {
            EXPECT_EQ(cutoff->timeSpec(), Qt::UTC) << c.label;
        }
    }
}

TEST(UsageSummaryTest, CutoffOfALocalTimeIsTheSameInstantInUtc) {
    // 11:26:53.500 at +02:00 is 09:26:53.500 UTC.
    const QDateTime local(QDate(2026, 3, 14), QTime(11, 26, 53, 500), QTimeZone(2 * 3600));
    const auto cutoff = usagePeriodCutoff(UsagePeriod::twentyFourHours, local);
    ASSERT_TRUE(cutoff.has_value());
    // Going back 86,400 seconds from either form of the time gives the same instant, so the
    // caller's time zone can't move the window.
    EXPECT_EQ(*cutoff, kNow.addSecs(-86'400));
    EXPECT_EQ(cutoff->timeSpec(), Qt::UTC);
}

TEST(UsageSummaryTest, FormatTokens) {
    // The unit is picked from the raw count before rounding, so 999,999 stays in thousands and
    // reads 1000.0K, while 1,000,000 reads 1.0M. Halves go up: 1,250,000 is exactly 1.25 million
    // and gives 1.3M, where rounding to the even digit would give 1.2M.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1'000, "1.0K"},
        {1'500, "1.5K"},
        {1'049, "1.0K"},
        {1'050, "1.1K"},
        {12'345, "12.3K"},
        {999'999, "1000.0K"},
        {1'000'000, "1.0M"},
        {1'250'000, "1.3M"},
        {1'249'999, "1.2M"},
        {2'350'000, "2.4M"},
        {123'456'789, "123.5M"},
    };
    for (const auto& [tokens, expected] : cases)
        EXPECT_EQ(formatTokens(tokens), QString::fromLatin1(expected)) << tokens;
}

TEST(UsageSummaryTest, FormatCost) {
    // Costs under 0.01 get four decimals, others two, and the raw value decides: 0.0099999 rounds
    // to $0.0100, not $0.01. Halves go up here too, so 0.125 gives $0.13 and 0.00005 gives
    // $0.0001, while 0.00004 vanishes into $0.0000.
    const std::pair<double, const char*> cases[] = {
        {0.0, "$0.0000"}, {0.25, "$0.25"},        {0.0042, "$0.0042"},  {0.009, "$0.0090"},
        {0.01, "$0.01"},  {0.0099999, "$0.0100"}, {1.5, "$1.50"},       {12.345678, "$12.35"},
        {0.125, "$0.13"}, {0.00005, "$0.0001"},   {0.00004, "$0.0000"}, {1234.5, "$1234.50"},
    };
    for (const auto& [usd, expected] : cases)
        EXPECT_EQ(formatCost(usd), QString::fromLatin1(expected)) << usd;
}

TEST(UsageSummaryTest, RowValueJoinsCostAndTokens) {
    // Each part follows its own rule, so a row can mix four decimals with a K count and a plain
    // one. The label is not part of the value.
    EXPECT_EQ(formatUsageRowValue(UsageBreakdownRow{"ai.summary", 0.0042, 1'500, 999}),
              QStringLiteral("$0.0042  (1.5K in / 999 out)"));
    EXPECT_EQ(formatUsageRowValue(UsageBreakdownRow{"gpt-4.1", 3.2, 1'250'000, 0}),
              QStringLiteral("$3.20  (1.3M in / 0 out)"));
}

TEST(UsageSummaryTest, EmptyEventsGiveAnEmptySummary) {
    const UsageSummary summary = summarizeUsage({});
    EXPECT_TRUE(summary.isEmpty());
    EXPECT_EQ(summary.totalCostUsd, 0.0);
    EXPECT_EQ(summary.totalInputTokens, 0);
    EXPECT_EQ(summary.totalOutputTokens, 0);
    EXPECT_TRUE(summary.byTask.isEmpty());
    EXPECT_TRUE(summary.byModel.isEmpty());
}

TEST(UsageSummaryTest, TotalsAndBreakdownsSortedByCostWithFirstAppearanceBreakingTies) {
    // One task and one model each occur twice, in different pairs. The repeated task sums to 0.002
    // + 0.003 = 0.005, the repeated model to 0.004 + 0.003 = 0.007, which lifts that model above
    // the one that appeared first.
    const QList<UsageEvent> events = {
        event("ai.summary", "gpt-4.1", 100, 10, 0.002),
        event("ai.translate", "claude-sonnet-4-5", 200, 20, 0.004),
        event("ai.fix_grammar", "gemini-2.5-flash", 300, 30, 0.001),
        event("ai.summary", "claude-sonnet-4-5", 400, 40, 0.003),
        event("ai.rewrite", "llama3", 500, 50, 0.0), // local model: free
        event("ai.tone", "mistral", 600, 60, 0.0),
    };
    const UsageSummary summary = summarizeUsage(events);
    EXPECT_FALSE(summary.isEmpty());
    EXPECT_EQ(summary.eventCount, 6);
    // Sums of decimal fractions in a double carry tiny errors, so costs are compared with a
    // tolerance; token counts are integers and must match exactly.
    EXPECT_NEAR(summary.totalCostUsd, 0.01, 1e-12);
    EXPECT_EQ(summary.totalInputTokens, 2'100);
    EXPECT_EQ(summary.totalOutputTokens, 210);

    // The last two rows tie at zero cost. The one seen first stays ahead although the other used
    // more tokens, so tokens play no part in the order.
    const QList<UsageBreakdownRow> tasks = {
        {"ai.summary", 0.005, 500, 50}, {"ai.translate", 0.004, 200, 20}, {"ai.fix_grammar", 0.001, 300, 30},
        {"ai.rewrite", 0.0, 500, 50},   {"ai.tone", 0.0, 600, 60},
    };
    const QList<UsageBreakdownRow> models = {
        {"claude-sonnet-4-5", 0.007, 600, 60},
        {"gpt-4.1", 0.002, 100, 10},
        {"gemini-2.5-flash", 0.001, 300, 30},
        {"llama3", 0.0, 500, 50},
        {"mistral", 0.0, 600, 60},
    };
    // An ASSERT, since the loop below would index past the end of a shorter list.
    ASSERT_EQ(summary.byTask.size(), tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(summary.byTask[i].label, tasks[i].label) << i;
        EXPECT_NEAR(summary.byTask[i].costUsd, tasks[i].costUsd, 1e-12) << i;
        EXPECT_EQ(summary.byTask[i].inputTokens, tasks[i].inputTokens) << i;
        EXPECT_EQ(summary.byTask[i].outputTokens, tasks[i].outputTokens) << i;
    }
    ASSERT_EQ(summary.byModel.size(), models.size());
    for (qsizetype i = 0; i < models.size(); ++i) {
        EXPECT_EQ(summary.byModel[i].label, models[i].label) << i;
        EXPECT_NEAR(summary.byModel[i].costUsd, models[i].costUsd, 1e-12) << i;
        EXPECT_EQ(summary.byModel[i].inputTokens, models[i].inputTokens) << i;
        EXPECT_EQ(summary.byModel[i].outputTokens, models[i].outputTokens) << i;
    }
}

TEST(UsageSummaryTest, SameTaskOnTwoModelsGivesOneTaskRowAndTwoModelRows) {
    const UsageSummary summary = summarizeUsage({
        event("ai.summary", "gpt-4.1", 1'000, 200, 0.006),
        event("ai.summary", "gpt-4.1-mini", 999, 800, 0.003),
    });
    ASSERT_EQ(summary.byTask.size(), 1);
    EXPECT_EQ(summary.byTask[0].label, QStringLiteral("ai.summary"));
    // Text is made from the sums: 1,000 + 999 = 1,999 input tokens read 2.0K, 200 + 800 = 1,000
    // output tokens read 1.0K, and 0.006 + 0.003 stays below 0.01, keeping four decimals.
    EXPECT_EQ(formatUsageRowValue(summary.byTask[0]), QStringLiteral("$0.0090  (2.0K in / 1.0K out)"));
    ASSERT_EQ(summary.byModel.size(), 2);
    EXPECT_EQ(summary.byModel[0].label, QStringLiteral("gpt-4.1"));
    EXPECT_EQ(formatUsageRowValue(summary.byModel[0]), QStringLiteral("$0.0060  (1.0K in / 200 out)"));
    EXPECT_EQ(summary.byModel[1].label, QStringLiteral("gpt-4.1-mini"));
    EXPECT_EQ(formatUsageRowValue(summary.byModel[1]), QStringLiteral("$0.0030  (999 in / 800 out)"));
}

TEST(UsageSummaryTest, TotalsAsShown) {
    struct Case {
        QList<UsageEvent> events;
        const char* cost;
        const char* input;
        const char* output;
    };
    // The sums cross the format limits, not the single events. In the second case 0.004 + 0.006
    // reaches 0.01 and switches to two decimals, 400 + 599 = 999 stays a plain number, and 999,000
    // + 1,000 becomes 1.0M.
    const Case cases[] = {
        {{event("a", "m", 999, 1'000, 0.009)}, "$0.0090", "999", "1.0K"},
        {{event("a", "m", 400, 999'000, 0.004), event("b", "n", 599, 1'000, 0.006)}, "$0.01", "999", "1.0M"},
        {{event("a", "m", 0, 0, 0.0)}, "$0.0000", "0", "0"},
        {{event("a", "m", 1'000'000, 250'000, 0.5), event("a", "m", 250'000, 1'000'000, 0.75)},
         "$1.25",
         "1.3M",
         "1.3M"},
    };
    for (const Case& c : cases) {
        const UsageSummary summary = summarizeUsage(c.events);
        EXPECT_EQ(formatCost(summary.totalCostUsd), QString::fromLatin1(c.cost));
        EXPECT_EQ(formatTokens(summary.totalInputTokens), QString::fromLatin1(c.input));
        EXPECT_EQ(formatTokens(summary.totalOutputTokens), QString::fromLatin1(c.output));
    }
}

class UsageSummaryLoadTest : public ::testing::Test {
protected:
    // The directory must outlive the database, and the database the recorder that uses its DAO, so
    // this order has to stay.
    QTemporaryDir dir;
    AppDatabase db{dir.path()};
    DatabaseUsageRecorder recorder{db.usageDao()};
    FakeClock clock{kNow};

    // The assertion ends this helper but not the test that called it, so later checks still run
    // after a failed write.
    void record(const UsageEvent& e) {
        const auto stored = awaitTask(recorder.record(e));
        ASSERT_TRUE(stored.isOk()) << stored.error().toStdString();
    }
};

TEST_F(UsageSummaryLoadTest, EachPeriodCountsEventsNotOlderThanItsWindow) {
    // Input tokens are distinct powers of ten, so a total names the events it counted: 111 is 1 +
    // 10 + 100. Costs rise with age, which makes the expected task order oldest first. The "over"
    // events lie one millisecond beyond a limit, the "exactly" ones right on it.
    record(event("exactly-24h", "m", 1, 0, 0.001, kNow.addSecs(-86'400)));
    record(event("just-over-24h", "m", 10, 0, 0.01, kNow.addSecs(-86'400).addMSecs(-1)));
    record(event("exactly-7d", "m", 100, 0, 0.1, kNow.addSecs(-604'800)));
    record(event("exactly-30d", "m", 1'000, 0, 1.0, kNow.addSecs(-2'592'000)));
    record(event("over-30d", "m", 10'000, 0, 10.0, kNow.addSecs(-2'592'000).addMSecs(-1)));

    struct Case {
        UsagePeriod period;
        qint64 inputTokens;
        QStringList tasks;
    };
    const Case cases[] = {
        {UsagePeriod::twentyFourHours, 1, {"exactly-24h"}},
        {UsagePeriod::sevenDays, 111, {"exactly-7d", "just-over-24h", "exactly-24h"}},
        {UsagePeriod::thirtyDays, 1'111, {"exactly-30d", "exactly-7d", "just-over-24h", "exactly-24h"}},
        {UsagePeriod::all, 11'111, {"over-30d", "exactly-30d", "exactly-7d", "just-over-24h", "exactly-24h"}},
    };
    for (const Case& c : cases) {
        const Result<UsageSummary> loaded = awaitTask(loadUsageSummary(recorder, c.period, clock));
        ASSERT_TRUE(loaded.isOk()) << loaded.error().toStdString();
        EXPECT_EQ(loaded.value().totalInputTokens, c.inputTokens) << usagePeriodLabel(c.period).toStdString();
        QStringList tasks;
        for (const UsageBreakdownRow& row : loaded.value().byTask)
            tasks << row.label;
        EXPECT_EQ(tasks, c.tasks) << usagePeriodLabel(c.period).toStdString();
    }
}

TEST_F(UsageSummaryLoadTest, WindowFollowsTheClock) {
    record(event("t", "m", 5, 5, 0.05, kNow));
    // The event stays put and the clock moves. After 24 hours the cutoff equals the event's time,
    // and an equal time still counts.
    clock.advance(std::chrono::hours(24));
    auto loaded = awaitTask(loadUsageSummary(recorder, UsagePeriod::twentyFourHours, clock));
    ASSERT_TRUE(loaded.isOk());
    EXPECT_EQ(loaded.value().eventCount, 1);

    // One millisecond more puts the cutoff just past the event, which then drops out. The period
    // is turned into a cutoff anew at each load.
    clock.advance(std::chrono::milliseconds(1));
    loaded = awaitTask(loadUsageSummary(recorder, UsagePeriod::twentyFourHours, clock));
    ASSERT_TRUE(loaded.isOk());
    EXPECT_TRUE(loaded.value().isEmpty());
}

TEST_F(UsageSummaryLoadTest, ClearedRecorderLoadsAsEmpty) {
    record(event("ai.summary", "gpt-4.1", 1'200, 300, 0.02, kNow.addSecs(-60)));
    auto loaded = awaitTask(loadUsageSummary(recorder, UsagePeriod::all, clock));
    ASSERT_TRUE(loaded.isOk());
    // Proves that there was something to clear; otherwise the checks after the clear would pass
    // without it.
    ASSERT_FALSE(loaded.value().isEmpty());

    ASSERT_TRUE(awaitTask(recorder.clear()).isOk());
    loaded = awaitTask(loadUsageSummary(recorder, UsagePeriod::all, clock));
    // Having no events is a successful load with an empty summary, not a failure.
    ASSERT_TRUE(loaded.isOk()) << loaded.error().toStdString();
    EXPECT_TRUE(loaded.value().isEmpty());
    EXPECT_TRUE(loaded.value().byTask.isEmpty());
    EXPECT_TRUE(loaded.value().byModel.isEmpty());
}

// A recorder whose store is unavailable: the load passes the failure on.
class FailingRecorder final : public UsageRecorder {
public:
    // Keeps the cutoff of the latest query, so a test can check what the load asked for even
    // though no events come back.
    std::optional<QDateTime> lastSince;
    int queries = 0;

    QCoro::Task<Result<std::monostate>> record(UsageEvent) override {
        co_return Result<std::monostate>::failure("disk I/O error");
    }
    QCoro::Task<Result<QList<UsageEvent>>> query(std::optional<QDateTime> since) override {
        ++queries;
        lastSince = since;
        // The text differs from that of the other two methods, so a test can tell that the
        // reported error came from the query.
        co_return Result<QList<UsageEvent>>::failure("database is locked");
    }
    QCoro::Task<Result<std::monostate>> clear() override {
        co_return Result<std::monostate>::failure("disk I/O error");
    }
};

TEST(UsageSummaryFailureTest, QueryFailureIsReportedWithItsText) {
    FailingRecorder failing;
    FakeClock clock{kNow};
    const Result<UsageSummary> loaded = awaitTask(loadUsageSummary(failing, UsagePeriod::sevenDays, clock));
    ASSERT_FALSE(loaded.isOk());
    EXPECT_EQ(loaded.error(), QStringLiteral("database is locked"));
    // A single query shows that the load doesn't retry after a failure. The cutoff it passed is 7
    // × 86,400 = 604,800 seconds before the fake clock's time.
    EXPECT_EQ(failing.queries, 1);
    EXPECT_EQ(failing.lastSince, kNow.addSecs(-604'800));
}

} // namespace
