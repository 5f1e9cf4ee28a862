#pragma once

#include "ai/usage/usage_recorder.h"

class UsageDao;
struct UsageEventRow;

// Keeps usage events in the usage_events table. Reading never fails on a
// damaged "extra" value (it reads as empty) or an unknown provider key (it
// reads as "openai"); an unreadable timestamp fails the whole query.
class DatabaseUsageRecorder final : public UsageRecorder {
public:
    explicit DatabaseUsageRecorder(UsageDao& dao);

    QCoro::Task<Result<std::monostate>> record(UsageEvent event) override;
    QCoro::Task<Result<QList<UsageEvent>>> query(std::optional<QDateTime> since) override;
    QCoro::Task<Result<std::monostate>> clear() override;

    // The event stored in `row`, or why it cannot be read.
    static Result<UsageEvent> _toEvent(const UsageEventRow& row);
    // The JSON object in `text`; an empty object for anything else.
    static nlohmann::ordered_json _decodeExtra(const QString& text);

private:
    UsageDao& m_dao;
};
