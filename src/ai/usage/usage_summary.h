#pragma once

#include "ai/usage/usage_event.h"
#include "core/utils/clock.h"
#include "core/utils/result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class UsageRecorder;

// The time windows the usage page offers, in chip order.
enum class UsagePeriod { twentyFourHours, sevenDays, thirtyDays, all };

inline constexpr UsagePeriod kAllUsagePeriods[] = {UsagePeriod::twentyFourHours, UsagePeriod::sevenDays,
                                                   UsagePeriod::thirtyDays, UsagePeriod::all};

// Chip label: "24h", "7d", "30d", "All".
QString usagePeriodLabel(UsagePeriod period);
// Length of the window in seconds; none for `all`.
std::optional<qint64> usagePeriodSeconds(UsagePeriod period);
// Oldest moment still inside the window (`nowUtc` minus the window, in UTC);
// none for `all`. Passed to UsageRecorder::query as `since`.
std::optional<QDateTime> usagePeriodCutoff(UsagePeriod period, const QDateTime& nowUtc);

// Token count as shown: "999", "1.5K", "1000.0K", "1.3M".
QString formatTokens(qint64 tokens);
// Dollar amount as shown: 2 decimals from 0.01 up, 4 below ("$0.25", "$0.0042",
// "$0.0000"); trailing zeros are kept.
QString formatCost(double usd);

// One line of a breakdown: everything recorded under one task or one model.
struct UsageBreakdownRow {
    QString label;
    double costUsd = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;

    bool operator==(const UsageBreakdownRow&) const = default;
};

// Totals of a set of events plus the per-task and per-model breakdowns, each
// sorted by cost, highest first; rows of equal cost keep the order in which
// their label first appeared in the events.
struct UsageSummary {
    qsizetype eventCount = 0;
    double totalCostUsd = 0;
    qint64 totalInputTokens = 0;
    qint64 totalOutputTokens = 0;
    QList<UsageBreakdownRow> byTask;
    QList<UsageBreakdownRow> byModel;

    bool isEmpty() const { return eventCount == 0; }
    bool operator==(const UsageSummary&) const = default;
};

UsageSummary summarizeUsage(const QList<UsageEvent>& events);

// A breakdown row's value: cost, two blanks, then "(<in> in / <out> out)".
QString formatUsageRowValue(const UsageBreakdownRow& row);

// Queries `recorder` for the events of `period` as of the clock's current time
// and summarises them. `recorder` must outlive the returned task; the clock is
// read before the task first suspends.
QCoro::Task<Result<UsageSummary>> loadUsageSummary(UsageRecorder& recorder, UsagePeriod period, const Clock& clock);
