/*
 * Checks the isotime functions that turn microseconds since the epoch or a QDateTime into ISO 8601
 * text, in UTC or local time, and parse such text back into an optional QDateTime.
 */
#include "core/utils/iso_timestamp.h"

#include <gtest/gtest.h>

namespace {

// QDateTime stops at milliseconds, so the microseconds, 0 to 999, are added after scaling.
qint64 utcMicros(int y, int mo, int d, int h, int mi, int s, int ms, int us) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch() * 1000 + us;
}

TEST(IsoTimestampTest, FormatsMillisecondsAndMicrosecondsOnlyWhenPresent) {
    EXPECT_EQ(isotime::formatUtc(utcMicros(2026, 3, 1, 14, 5, 9, 123, 456)),
              QStringLiteral("2026-03-01T14:05:09.123456Z"));
    EXPECT_EQ(isotime::formatUtc(utcMicros(2026, 3, 1, 14, 5, 9, 123, 0)), QStringLiteral("2026-03-01T14:05:09.123Z"));
    EXPECT_EQ(isotime::formatUtc(utcMicros(2026, 3, 1, 0, 0, 0, 0, 5)), QStringLiteral("2026-03-01T00:00:00.000005Z"));
    // One microsecond before the epoch, so the count is -1000 + 999 = -1. Division that cuts
    // towards zero would give millisecond 0 and a negative rest.
    EXPECT_EQ(isotime::formatUtc(utcMicros(1969, 12, 31, 23, 59, 59, 999, 999)),
              QStringLiteral("1969-12-31T23:59:59.999999Z"));
    const QDateTime offset(QDate(2026, 3, 1), QTime(1, 0), Qt::OffsetFromUTC, 3 * 3600);
    EXPECT_EQ(isotime::formatUtc(offset), QStringLiteral("2026-02-28T22:00:00.000Z"));
}

TEST(IsoTimestampTest, Parses) {
    const QDateTime expected(QDate(2026, 3, 1), QTime(14, 5, 9, 123), Qt::UTC);
    // All name one instant: digits past the milliseconds are cut, so .1239 is .123, and offsets
    // are taken off, so 16:05 at +02:00 and 13:35 at -0030 are both 14:05 UTC.
    const char* same[] = {"2026-03-01T14:05:09.123Z", "2026-03-01T14:05:09.123456Z", "2026-03-01 14:05:09.1239Z",
                          "2026-03-01T16:05:09.123+02:00", "2026-03-01T13:35:09.123-0030"};
    for (const char* text : same) {
        const auto parsed = isotime::parse(QString::fromLatin1(text));
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
    // Text without a zone is taken as local time.
    const auto local = isotime::parse(QStringLiteral("2026-03-01T14:05:09.123"));
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(*local, QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123), Qt::LocalTime));
    EXPECT_EQ(isotime::parse(QStringLiteral("2026-03-01T14:05Z")), QDateTime(QDate(2026, 3, 1), QTime(14, 5), Qt::UTC));
}

TEST(IsoTimestampTest, RejectsWhatIsNotADateTime) {
    // Includes a day that does not exist, a bare date, a dot without digits, an offset of a whole
    // day and a leading space.
    const char* bad[] = {"",
                         "yesterday",
                         "2026-02-30T00:00:00Z",
                         "2026-03-01",
                         "2026-03-01T25:00:00Z",
                         "2026-03-01T10:00:00.Z",
                         "2026-03-01T10:00:00+24:00",
                         " 2026-03-01T10:00:00Z"};
    for (const char* text : bad)
        EXPECT_FALSE(isotime::parse(QString::fromLatin1(text)).has_value()) << text;
}

TEST(IsoTimestampTest, LocalFormatRoundTrips) {
    const qint64 micros = utcMicros(2026, 7, 4, 12, 0, 0, 42, 7);
    const QString text = isotime::formatLocal(micros);
    EXPECT_FALSE(text.endsWith(QLatin1Char('Z')));
    EXPECT_TRUE(text.endsWith(QStringLiteral(".042007"))) << text.toStdString();
    // Parsing keeps milliseconds only, so the last 7 microseconds are left out of the comparison.
    EXPECT_EQ(isotime::parse(text)->toMSecsSinceEpoch(), micros / 1000);
}

} // namespace
