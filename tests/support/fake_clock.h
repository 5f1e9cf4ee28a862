#pragma once

#include "core/utils/clock.h"

#include <QTimeZone>
#include <chrono>

// A clock that stands still until the test moves it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), QTimeZone::utc()))
        : m_now(start.toUTC()) {}

    QDateTime nowUtc() const override { return m_now; }

    void set(const QDateTime& now) { m_now = now.toUTC(); }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

private:
    QDateTime m_now;
};
