/*
 * Converts usage events to database rows and back through a UsageDao held by reference, which must
 * outlive the recorder. Writing flattens the event to text and numbers; reading fetches all rows,
 * rebuilds each one as an event, then filters and sorts in memory. A failure reported by the DAO
 * is passed on as a failed result.
 */
#include "ai/usage/database_usage_recorder.h"
#include "core/utils/stored_json.h"

#include "core/database/daos/usage_dao.h"
#include "core/utils/iso_timestamp.h"

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

} // namespace

DatabaseUsageRecorder::DatabaseUsageRecorder(UsageDao& dao) : m_dao(dao) {}

QCoro::Task<Result<std::monostate>> DatabaseUsageRecorder::record(UsageEvent event) {
    const QString timestamp = isotime::formatUtc(event.timestamp());
    const QString provider = aiProviderKey(event.provider());
    // Dumps to one compact line. The replace handler swaps invalid UTF-8 for U+FFFD, where the
    // default handler would throw out of the coroutine.
    const QString extra = QString::fromStdString(event.extra().dump(-1, ' ', false, Json::error_handler_t::replace));
    const Result<qint64> inserted =
        co_await m_dao.insertEvent(timestamp, provider, event.modelId(), event.inputTokens(), event.outputTokens(),
                                   event.costUsd(), event.taskLabel(), extra);
    if (!inserted)
        co_return Result<std::monostate>::failure(inserted.error());
    co_return Result<std::monostate>::success({});
}

QCoro::Task<Result<QList<UsageEvent>>> DatabaseUsageRecorder::query(std::optional<QDateTime> since) {
    const Result<QList<UsageEventRow>> rows = co_await m_dao.allEvents();
    if (!rows)
        co_return Result<QList<UsageEvent>>::failure(rows.error());

    QList<UsageEvent> events;
    events.reserve(rows.value().size());
    for (const UsageEventRow& row : rows.value()) {
        // Conversion comes before the `since` filter, so a bad timestamp fails the query even when
        // its row belongs to a period the caller did not ask for.
        Result<UsageEvent> event = _toEvent(row);
        if (!event)
            co_return Result<QList<UsageEvent>>::failure(event.error());
        // Strictly earlier events are dropped; one stamped exactly at `since` stays in.
        if (since && event.value().timestamp() < *since)
            continue;
        events.append(std::move(event).value());
    }
    // The rows come sorted by their text; texts written with another zone
    // offset would not sort by time, so order by the instant itself.
    std::stable_sort(events.begin(), events.end(),
                     [](const UsageEvent& a, const UsageEvent& b) { return a.timestamp() > b.timestamp(); });
    co_return Result<QList<UsageEvent>>::success(std::move(events));
}

QCoro::Task<Result<std::monostate>> DatabaseUsageRecorder::clear() {
    // Not a coroutine: the DAO's own task goes straight to the caller, result included.
    return m_dao.clearAll();
}

Result<UsageEvent> DatabaseUsageRecorder::_toEvent(const UsageEventRow& row) {
    const std::optional<QDateTime> timestamp = isotime::parse(row.timestamp);
    if (!timestamp)
        return Result<UsageEvent>::failure(QStringLiteral("Invalid usage timestamp: ") + row.timestamp);
    // A key this build does not know (written by another version) is
    // attributed to the default provider rather than failing the summary.
    const AiProvider provider = aiProviderFromKey(row.provider).value_or(AiProvider::openai);
    return Result<UsageEvent>::success(UsageEvent(*timestamp, provider, row.modelId, row.inputTokens, row.outputTokens,
                                                  row.costUsd, row.taskLabel, _decodeExtra(row.extra)));
}

nlohmann::ordered_json DatabaseUsageRecorder::_decodeExtra(const QString& text) {
    Json decoded = stored_json::parseOrDiscard(text);
    // Valid JSON of another kind, such as [1] or 5, also becomes {}, because an event's extra must
    // be an object.
    if (decoded.is_discarded() || !decoded.is_object())
        return Json::object();
    return decoded;
}
