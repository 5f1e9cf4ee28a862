/*
 * Turns history rows into JSON and back, and runs the insert and the select on transform_history.
 * Each statement lives in a lambda handed to AppDatabase::run, which supplies the connection; a
 * failed statement comes back as a Result carrying the database's text. SELECT columns, row
 * indexes and struct fields are matched by position, so they have to change together.
 */
#include "core/database/daos/history_dao.h"

#include "core/database/daos/dao_support.h"
#include "core/database/database.h"
#include "core/utils/iso_timestamp.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <utility>

using namespace dao_support;

// The ordered JSON type keeps keys in the order they are assigned here. Texts go in as UTF-8,
// which fromJson decodes again.
nlohmann::ordered_json TransformHistoryData::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["transformId"] = transformId.toStdString();
    json["transformName"] = transformName.toStdString();
    json["inputText"] = inputText.toStdString();
    json["outputText"] = outputText.toStdString();
    json["inputLength"] = inputLength;
    json["outputLength"] = outputLength;
    json["createdAt"] = createdAt.toStdString();
    return json;
}

// Unknown keys are ignored, but all eight known ones must be present with the right type. A wrong
// type counts as missing: an id of "7" or 7.0 is refused, while 7 is accepted. The lengths are
// taken as given, not compared with the texts.
Result<TransformHistoryData> TransformHistoryData::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return Result<TransformHistoryData>::failure(QStringLiteral("Invalid history record: not an object"));
    const auto id = integerField(json, "id");
    const auto transformId = textField(json, "transformId");
    const auto transformName = textField(json, "transformName");
    const auto inputText = textField(json, "inputText");
    const auto outputText = textField(json, "outputText");
    const auto inputLength = integerField(json, "inputLength");
    const auto outputLength = integerField(json, "outputLength");
    const auto createdAt = textField(json, "createdAt");
    if (!id || !transformId || !transformName || !inputText || !outputText || !inputLength || !outputLength ||
        !createdAt)
        return Result<TransformHistoryData>::failure(QStringLiteral("Invalid history record: missing field"));
    // Filled by position, so the order must follow the struct's declaration; swapping two
    // neighbouring texts would still compile.
    return Result<TransformHistoryData>::success(TransformHistoryData{
        *id, *transformId, *transformName, *inputText, *outputText, *inputLength, *outputLength, *createdAt});
}

// An empty std::function tests false, which selects the system clock, so m_nowMicros can be called
// without a check.
HistoryDao::HistoryDao(AppDatabase& database, MicrosClock nowMicros)
    : m_database(database), m_nowMicros(nowMicros ? std::move(nowMicros) : MicrosClock(&isotime::nowMicros)) {}

QCoro::Task<Result<qint64>> HistoryDao::insertRecord(QString inputText, QString outputText, QString transformId,
                                                     QString transformName) {
    // Taken now, on the caller's thread, not when the worker gets to it.
    const QString createdAt = isotime::formatLocal(m_nowMicros());
    // The lambda takes the texts over by move and copies the time and patience, so it needs
    // neither the caller's strings nor this object when it runs.
    return m_database.run<qint64>([inputText = std::move(inputText), outputText = std::move(outputText),
                                   transformId = std::move(transformId), transformName = std::move(transformName),
                                   createdAt, patience = m_database.writePatience()](QSqlDatabase& connection) {
        QSqlQuery query(connection);
        if (!query.prepare(
                QStringLiteral("INSERT INTO transform_history (transform_id, transform_name, input_text, output_text, "
                               "input_length, output_length, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)")))
            return Result<qint64>::failure(failureText(query));
        // One value for each question mark, in the column order of the INSERT.
        query.addBindValue(notNull(transformId));
        query.addBindValue(notNull(transformName));
        query.addBindValue(notNull(inputText));
        query.addBindValue(notNull(outputText));
        // A character outside the 16-bit range counts twice: "a" followed by one emoji such as
        // U+1F600 is stored as length 3.
        query.addBindValue(static_cast<qint64>(inputText.size()));
        query.addBindValue(static_cast<qint64>(outputText.size()));
        query.addBindValue(notNull(createdAt));
        if (!execPatiently(query, patience))
            return Result<qint64>::failure(failureText(query));
        return Result<qint64>::success(query.lastInsertId().toLongLong());
    });
}

QCoro::Task<Result<QList<TransformHistoryData>>> HistoryDao::recentHistory() {
    return m_database.run<QList<TransformHistoryData>>([](QSqlDatabase& connection) {
        using Rows = Result<QList<TransformHistoryData>>;
        QSqlQuery query(connection);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral(
                "SELECT id, transform_id, transform_name, input_text, output_text, input_length, output_length, "
                "created_at FROM transform_history ORDER BY created_at DESC, id DESC LIMIT ?")))
            return Rows::failure(failureText(query));
        query.addBindValue(kRecentLimit);
        // Run once, without the retries the insert gets: a database still locked after SQLite's
        // own timeout fails the read.
        if (!query.exec())
            return Rows::failure(failureText(query));
        QList<TransformHistoryData> rows;
        while (query.next()) {
            rows.append(TransformHistoryData{query.value(0).toLongLong(), query.value(1).toString(),
                                             query.value(2).toString(), query.value(3).toString(),
                                             query.value(4).toString(), query.value(5).toLongLong(),
                                             query.value(6).toLongLong(), query.value(7).toString()});
        }
        // next() answers false both after the last row and on an error. Without this check a read
        // that broke off halfway would pass for a shorter history.
        if (query.lastError().isValid())
            return Rows::failure(failureText(query));
        return Rows::success(std::move(rows));
    });
}
