/*
 * Checks how formatElapsed turns a duration into short text, moving from milliseconds to seconds
 * to minutes as it grows.
 */
#include "core/utils/duration_format.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(DurationFormat, FormatsMillisecondsSecondsAndMinutes) {
    struct Case {
        std::chrono::nanoseconds duration;
        QString expected;
    };
    // The unit follows from the unrounded duration, so 59999ms still prints as 60.00s. Seconds
    // round half up, to two decimals below a minute (1125ms gives 1.13s) and to one above it
    // (60250ms gives 1m 00.3s). Minutes are not grouped into hours: 3723.5 seconds are 62 minutes
    // and 3.5 seconds.
    const Case cases[] = {
        {0ms, QStringLiteral("0ms")},
        {532ms, QStringLiteral("532ms")},
        // Sub-millisecond parts are cut off, never rounded up.
        {999999us, QStringLiteral("999ms")},
        {1000ms, QStringLiteral("1.00s")},
        {1230ms, QStringLiteral("1.23s")},
        {1125ms, QStringLiteral("1.13s")},
        {59990ms, QStringLiteral("59.99s")},
        {59999ms, QStringLiteral("60.00s")},
        {60000ms, QStringLiteral("1m 00.0s")},
        {65400ms, QStringLiteral("1m 05.4s")},
        {65449ms, QStringLiteral("1m 05.4s")},
        {60250ms, QStringLiteral("1m 00.3s")},
        {119960ms, QStringLiteral("2m 00.0s")}, // carries into the minutes instead of "1m 60.0s"
        {750000ms, QStringLiteral("12m 30.0s")},
        {3723500ms, QStringLiteral("62m 03.5s")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatElapsed(c.duration), c.expected) << c.duration.count();
}

TEST(DurationFormat, AcceptsCoarserDurations) {
    EXPECT_EQ(formatElapsed(2s), QStringLiteral("2.00s"));
    EXPECT_EQ(formatElapsed(3min), QStringLiteral("3m 00.0s"));
}
