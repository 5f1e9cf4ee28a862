#pragma once

#include "ai/usage/usage_event.h"
#include "core/utils/result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <optional>
#include <variant>

// Where AI requests leave their usage events. The AI layer records and reads
// usage only through this interface and never sees how it is stored.
class UsageRecorder {
public:
    virtual ~UsageRecorder() = default;

    // Stores one event; completes once it is stored (or failed to be).
    virtual QCoro::Task<Result<std::monostate>> record(UsageEvent event) = 0;

    // Every stored event whose timestamp is not before `since` (all events when
    // `since` is none), newest first. A period's cutoff is passed as `since`.
    virtual QCoro::Task<Result<QList<UsageEvent>>> query(std::optional<QDateTime> since) = 0;

    // Deletes every stored event.
    virtual QCoro::Task<Result<std::monostate>> clear() = 0;
};
