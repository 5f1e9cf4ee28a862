/*
 * Turns recorded usage events into totals, per-task and per-model breakdowns, and the short texts
 * that display them. loadUsageSummary derives a cutoff from the period and the clock, queries the
 * recorder from that instant on, and passes the events to summarizeUsage, which adds them up in
 * one pass. The formatting functions share one rounding helper, so token counts and costs treat
 * ties alike.
 */
#include "ai/usage/usage_summary.h"

#include "ai/usage/usage_recorder.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Fixed-point text of `value` with ties rounded away from zero. printf rounds
// an exact binary tie (1.25 at one decimal) to even, which would show
// 1,250,000 tokens as "1.2M"; the exact expansion tells a true tie from a value
// that is merely close to one (1.15 is stored as 1.1499…).
QString fixedTiesAway(double value, int decimals) {
    // Infinity and NaN print without a decimal point, which the digit handling below depends on.
    if (!std::isfinite(value))
        return QString::number(value);
    const double magnitude = std::fabs(value);
    // 80 decimals hold the whole expansion of any tie at these precisions: a
    // tie is k / (2 * 10^decimals), whose binary expansion is short.
    char exact[512];
    // The largest double has 309 integer digits; with the point and 80 decimals that makes 390
    // characters, so the buffer suffices.
    std::snprintf(exact, sizeof exact, "%.80f", magnitude);
    std::string digits(exact);
    const std::size_t point = digits.find('.');
    const std::string tail = digits.substr(point + 1 + decimals);
    // A tie is a 5 followed by nothing but zeros after the kept decimals. At one decimal, 1.25
    // leaves "5000…" and is a tie; 1.15 leaves "4999…" and is not.
    const bool tie = tail.size() > 1 && tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;

    std::string result;
    if (tie) {
        // Truncate, then add one unit in the last place as decimal text.
        result = digits.substr(0, decimals > 0 ? point + 1 + decimals : point);
        int i = static_cast<int>(result.size()) - 1;
        // Carries leftwards, stepping over the point: "1.2" becomes "1.3" at once, while 99.5 at
        // zero decimals goes from "99" to "00" and runs off the front.
        for (; i >= 0; --i) {
            if (result[i] == '.')
                continue;
            if (result[i] == '9') {
                result[i] = '0';
                continue;
            }
            ++result[i];
            break;
        }
        // Every digit was a 9, so the carry becomes a new leading digit: "00" turns into "100".
        if (i < 0)
            result.insert(0, "1");
    } else {
        char rounded[512];
        std::snprintf(rounded, sizeof rounded, "%.*f", decimals, magnitude);
        result = rounded;
    }
    if (value < 0)
        result.insert(0, "-");
    return QString::fromStdString(result);
}

// Groups events by label. The hash stores row positions rather than pointers, because appending
// may reallocate the list.
struct Accumulator {
    QList<UsageBreakdownRow> rows;
    QHash<QString, qsizetype> indexByLabel;

    void add(const QString& label, const UsageEvent& event) {
        auto it = indexByLabel.constFind(label);
        if (it == indexByLabel.cend()) {
            // rows.size() is read before the append, so it is the index the new row is about to
            // get.
            it = indexByLabel.insert(label, rows.size());
            rows.append(UsageBreakdownRow{label, 0, 0, 0});
        }
        UsageBreakdownRow& row = rows[*it];
        row.costUsd += event.costUsd();
        row.inputTokens += event.inputTokens();
        row.outputTokens += event.outputTokens();
    }

    // Highest cost first; the stable sort keeps first-appearance order among equal costs.
    QList<UsageBreakdownRow> sorted() && {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const UsageBreakdownRow& a, const UsageBreakdownRow& b) { return a.costUsd > b.costUsd; });
        // Empties the accumulator and leaves its index stale, hence the && qualifier: callers must
        // write std::move to show they are done with it.
        return std::move(rows);
    }
};

// `since` is taken by value so that it lives in the coroutine frame; the recorder is a reference
// and must stay alive until the task finishes.
QCoro::Task<Result<UsageSummary>> querySummary(UsageRecorder& recorder, std::optional<QDateTime> since) {
    Result<QList<UsageEvent>> events = co_await recorder.query(std::move(since));
    if (!events)
        co_return Result<UsageSummary>::failure(events.error());
    co_return Result<UsageSummary>::success(summarizeUsage(events.value()));
}

} // namespace

QString usagePeriodLabel(UsagePeriod period) {
    switch (period) {
    case UsagePeriod::twentyFourHours:
        return QStringLiteral("24h");
    case UsagePeriod::sevenDays:
        return QStringLiteral("7d");
    case UsagePeriod::thirtyDays:
        return QStringLiteral("30d");
    case UsagePeriod::all:
        return QStringLiteral("All");
    }
    return QStringLiteral("All");
}

std::optional<qint64> usagePeriodSeconds(UsagePeriod period) {
    switch (period) {
    case UsagePeriod::twentyFourHours:
        return qint64(86'400);
    case UsagePeriod::sevenDays:
        return qint64(604'800);
    case UsagePeriod::thirtyDays:
        return qint64(2'592'000);
    case UsagePeriod::all:
        return std::nullopt;
    }
    return std::nullopt;
}

// A rolling window counted back from now, not from midnight: 7d at noon starts at noon UTC seven
// days earlier. nullopt means no lower bound.
std::optional<QDateTime> usagePeriodCutoff(UsagePeriod period, const QDateTime& nowUtc) {
    const std::optional<qint64> window = usagePeriodSeconds(period);
    if (!window)
        return std::nullopt;
    return nowUtc.toUTC().addSecs(-*window);
}

// Below 1,000 the count is shown whole; above, one decimal is always kept: 999 gives "999", 1,000
// gives "1.0K" and 1,250,000 gives "1.3M".
QString formatTokens(qint64 tokens) {
    if (tokens >= 1'000'000)
        return fixedTiesAway(static_cast<double>(tokens) / 1'000'000, 1) + QLatin1Char('M');
    if (tokens < 1'000)
        return QString::number(tokens);
    return fixedTiesAway(static_cast<double>(tokens) / 1'000, 1) + QLatin1Char('K');
}

QString formatCost(double usd) {
    // Amounts under a cent get four decimals so they do not collapse to zero: 0.0042 shows as
    // "$0.0042", 1.5 as "$1.50", and zero as "$0.0000".
    return QLatin1Char('$') + fixedTiesAway(usd, usd >= 0.01 ? 2 : 4);
}

UsageSummary summarizeUsage(const QList<UsageEvent>& events) {
    UsageSummary summary;
    Accumulator tasks;
    Accumulator models;
    for (const UsageEvent& event : events) {
        summary.totalCostUsd += event.costUsd();
        summary.totalInputTokens += event.inputTokens();
        summary.totalOutputTokens += event.outputTokens();
        // Each event goes into both groupings, so either breakdown accounts for all the events in
        // the totals.
        tasks.add(event.taskLabel(), event);
        models.add(event.modelId(), event);
    }
    summary.eventCount = events.size();
    summary.byTask = std::move(tasks).sorted();
    summary.byModel = std::move(models).sorted();
    return summary;
}

QString formatUsageRowValue(const UsageBreakdownRow& row) {
    return formatCost(row.costUsd) + QStringLiteral("  (") + formatTokens(row.inputTokens) + QStringLiteral(" in / ") +
           formatTokens(row.outputTokens) + QStringLiteral(" out)");
}

QCoro::Task<Result<UsageSummary>> loadUsageSummary(UsageRecorder& recorder, UsagePeriod period, const Clock& clock) {
    // The clock is read here, before the coroutine is entered, so the task keeps no reference to
    // it.
    return querySummary(recorder, usagePeriodCutoff(period, clock.nowUtc()));
}
