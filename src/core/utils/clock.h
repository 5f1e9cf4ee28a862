#pragma once

#include <QDateTime>

// Where "now" comes from. Everything whose behaviour depends on the time of
// day takes a Clock so tests can move time on without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    // The current time in UTC.
    virtual QDateTime nowUtc() const = 0;
};

// The real wall clock.
class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override;
};
