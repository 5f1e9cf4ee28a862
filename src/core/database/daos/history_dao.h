#pragma once

#include "core/utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

class AppDatabase;

// One row of transform_history as handed to callers; createdAt stays the stored text.
struct TransformHistoryData {
    qint64 id = 0;
    QString transformId;
    QString transformName;
    QString inputText;
    QString outputText;
    qint64 inputLength = 0;
    qint64 outputLength = 0;
    QString createdAt;

    // Keys are the field names above.
    nlohmann::ordered_json toJson() const;
    static Result<TransformHistoryData> fromJson(const nlohmann::ordered_json& json);

    bool operator==(const TransformHistoryData&) const = default;
};

// The only code that reads or writes transform_history. Rows are only ever
// added; nothing here updates or deletes them.
class HistoryDao final {
public:
    static constexpr int kRecentLimit = 50;

    using MicrosClock = std::function<qint64()>;

    // `nowMicros` gives the time of an insert (microseconds since the epoch);
    // empty means the system clock.
    explicit HistoryDao(AppDatabase& database, MicrosClock nowMicros = {});

    // Adds one accepted transform step and answers the new row's id. The lengths
    // are counted in UTF-16 code units and created_at is the local time of this
    // call, so the order of calls is the order of their timestamps.
    QCoro::Task<Result<qint64>> insertRecord(QString inputText, QString outputText, QString transformId,
                                             QString transformName);

    // The 50 rows with the largest created_at (text order), newest first; rows
    // with the same created_at are ordered by insertion, last first.
    QCoro::Task<Result<QList<TransformHistoryData>>> recentHistory();

private:
    AppDatabase& m_database;
    MicrosClock m_nowMicros;
};
