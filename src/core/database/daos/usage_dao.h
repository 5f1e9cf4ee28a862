#pragma once

#include "core/utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <variant>

class AppDatabase;

// One row of usage_events as handed to callers; timestamp and extra stay the stored text.
struct UsageEventRow {
    qint64 id = 0;
    QString timestamp;
    QString provider;
    QString modelId;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    double costUsd = 0.0;
    QString taskLabel;
    QString extra;

    // Keys are the field names above.
    nlohmann::ordered_json toJson() const;
    static Result<UsageEventRow> fromJson(const nlohmann::ordered_json& json);

    bool operator==(const UsageEventRow&) const = default;
};

// The only code that reads or writes usage_events.
class UsageDao final {
public:
    explicit UsageDao(AppDatabase& database);

    // Inserts one row with the given column values and answers its id.
    QCoro::Task<Result<qint64>> insertEvent(QString timestamp, QString provider, QString modelId, qint64 inputTokens,
                                            qint64 outputTokens, double costUsd, QString taskLabel,
                                            QString extra = QStringLiteral("{}"));

    // Every row, by timestamp text descending (equal timestamps: last inserted first).
    QCoro::Task<Result<QList<UsageEventRow>>> allEvents();

    // Deletes every row of usage_events.
    QCoro::Task<Result<std::monostate>> clearAll();

private:
    AppDatabase& m_database;
};
