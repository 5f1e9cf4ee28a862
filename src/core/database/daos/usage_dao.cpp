/*
 * Turns usage rows into JSON and back, and inserts, lists and clears usage_events. The statements
 * run inside AppDatabase::run on the connection it supplies, and errors return as a failed Result
 * rather than an exception from this code. Only the insert waits out a busy database; listing and
 * clearing try once.
 */
#include "core/database/daos/usage_dao.h"

#include "core/database/daos/dao_support.h"
#include "core/database/database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <utility>

using namespace dao_support;

nlohmann::ordered_json UsageEventRow::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["timestamp"] = timestamp.toStdString();
    json["provider"] = provider.toStdString();
    json["modelId"] = modelId.toStdString();
    json["inputTokens"] = inputTokens;
    json["outputTokens"] = outputTokens;
    json["costUsd"] = costUsd;
    json["taskLabel"] = taskLabel.toStdString();
    // Stays a JSON string holding the stored text, not a nested object; fromJson likewise accepts
    // only a string here.
    json["extra"] = extra.toStdString();
    return json;
}

// Strict about types: a token count of 12.0 or "12" is reported as a missing field, just like an
// absent key. Keys it does not know are ignored.
Result<UsageEventRow> UsageEventRow::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return Result<UsageEventRow>::failure(QStringLiteral("Invalid usage row: not an object"));
    const auto id = integerField(json, "id");
    const auto timestamp = textField(json, "timestamp");
    const auto provider = textField(json, "provider");
    const auto modelId = textField(json, "modelId");
    const auto inputTokens = integerField(json, "inputTokens");
    const auto outputTokens = integerField(json, "outputTokens");
    // Looked up by hand because integerField would refuse fractions. Any JSON number will do, so a
    // cost written as 2 is read as 2.0.
    const auto cost = json.find("costUsd");
    const auto taskLabel = textField(json, "taskLabel");
    const auto extra = textField(json, "extra");
    if (!id || !timestamp || !provider || !modelId || !inputTokens || !outputTokens || cost == json.end() ||
        !cost->is_number() || !taskLabel || !extra)
        return Result<UsageEventRow>::failure(QStringLiteral("Invalid usage row: missing field"));
    return Result<UsageEventRow>::success(UsageEventRow{*id, *timestamp, *provider, *modelId, *inputTokens,
                                                        *outputTokens, cost->get<double>(), *taskLabel, *extra});
}

UsageDao::UsageDao(AppDatabase& database) : m_database(database) {}

QCoro::Task<Result<qint64>> UsageDao::insertEvent(QString timestamp, QString provider, QString modelId,
                                                  qint64 inputTokens, qint64 outputTokens, double costUsd,
                                                  QString taskLabel, QString extra) {
    // All values are moved or copied into the lambda, and the patience is read before it is handed
    // over, so the work does not depend on the caller's variables.
    return m_database.run<qint64>([timestamp = std::move(timestamp), provider = std::move(provider),
                                   modelId = std::move(modelId), inputTokens, outputTokens, costUsd,
                                   taskLabel = std::move(taskLabel), extra = std::move(extra),
                                   patience = m_database.writePatience()](QSqlDatabase& connection) {
        QSqlQuery query(connection);
        if (!query.prepare(
                QStringLiteral("INSERT INTO usage_events (timestamp, provider, model_id, input_tokens, "
                               "output_tokens, cost_usd, task_label, extra) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")))
            return Result<qint64>::failure(failureText(query));
        // Eight values in the column order of the INSERT. Null texts are bound as empty ones,
        // since a null QString would become SQL NULL.
        query.addBindValue(notNull(timestamp));
        query.addBindValue(notNull(provider));
        query.addBindValue(notNull(modelId));
        query.addBindValue(inputTokens);
        query.addBindValue(outputTokens);
        query.addBindValue(costUsd);
        query.addBindValue(notNull(taskLabel));
        query.addBindValue(notNull(extra));
        // Bound values survive a failed exec, so each retry sends the same row. The pauses run 50,
        // 100, 200, 400, 800 and then 1000 ms; patience is checked only between attempts, so the
        // last pause can run past it. A failed prepare above is not retried.
        if (!execPatiently(query, patience))
            return Result<qint64>::failure(failureText(query));
        return Result<qint64>::success(query.lastInsertId().toLongLong());
    });
}

// No LIMIT, unlike the history list: the whole table is held in memory, so the cost grows with the
// number of events.
QCoro::Task<Result<QList<UsageEventRow>>> UsageDao::allEvents() {
    return m_database.run<QList<UsageEventRow>>([](QSqlDatabase& connection) {
        using Rows = Result<QList<UsageEventRow>>;
        QSqlQuery query(connection);
        // Rows are read once from first to last, so Qt need not cache those already passed.
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT id, timestamp, provider, model_id, input_tokens, output_tokens, "
                                       "cost_usd, task_label, extra FROM usage_events "
                                       "ORDER BY timestamp DESC, id DESC")))
            return Rows::failure(failureText(query));
        QList<UsageEventRow> rows;
        while (query.next()) {
            // Indexes 0 to 8 follow the SELECT list, which in turn follows the struct's field
            // order.
            rows.append(UsageEventRow{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                                      query.value(3).toString(), query.value(4).toLongLong(),
                                      query.value(5).toLongLong(), query.value(6).toDouble(), query.value(7).toString(),
                                      query.value(8).toString()});
        }
        // The loop also ends when fetching fails; checking here keeps a partial list from being
        // returned as complete, which would understate the cost.
        if (query.lastError().isValid())
            return Rows::failure(failureText(query));
        return Rows::success(std::move(rows));
    });
}

QCoro::Task<Result<std::monostate>> UsageDao::clearAll() {
    return m_database.run<std::monostate>([](QSqlDatabase& connection) {
        QSqlQuery query(connection);
        // Without a WHERE clause every row goes in one statement, so it takes effect wholly or not
        // at all. An already empty table counts as success.
        if (!query.exec(QStringLiteral("DELETE FROM usage_events")))
            return Result<std::monostate>::failure(failureText(query));
        return Result<std::monostate>::success({});
    });
}
