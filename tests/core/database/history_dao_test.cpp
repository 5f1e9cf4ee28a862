/*
 * Runs the history DAO against a real database in a temporary folder, under a clock that the tests
 * move by hand. Each test sets the time, awaits inserts one by one and reads them back through
 * recentHistory, so stored texts, lengths, timestamps and ordering are checked together. The
 * insert has to be awaited before the clock moves on, because the stored time comes from that
 * shared clock. The last test leaves the database aside and checks the JSON form of a history row.
 */
#include "core/database/daos/history_dao.h"
#include "core/database/database.h"
#include "support/await_task.h"

#include <QDateTime>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

namespace {

// QDateTime stops at milliseconds, so the microseconds are added after scaling: 123 ms and 456
// extra end in 123456. Local time is used because the expected createdAt strings are wall-clock
// times, which keeps them independent of the machine's time zone.
qint64 localMicros(int year, int month, int day, int hour, int minute, int second, int millis, int extraMicros) {
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second, millis), Qt::LocalTime);
    return local.toMSecsSinceEpoch() * 1000 + extraMicros;
}

class HistoryDaoTest : public ::testing::Test {
protected:
    // The order of these members matters. The folder has to exist before the database opens and
    // outlive it, and the clock callback reads now through this, so now must be initialised before
    // db. Assigning now in a test changes the time that the callback reports from then on.
    QTemporaryDir dir;
    qint64 now = localMicros(2026, 3, 1, 14, 5, 9, 123, 456);
    AppDatabase db{dir.path(), [this] { return now; }};
    HistoryDao& dao = db.historyDao();
};

TEST_F(HistoryDaoTest, InsertStoresTextsLengthsAndLocalTimestampAndAnswersTheId) {
    const Result<qint64> first = awaitTask(dao.insertRecord("hello", "HELLO", "case.upper", "UPPERCASE"));
    ASSERT_TRUE(first.isOk()) << first.error().toStdString();
    EXPECT_EQ(first.value(), 1);
    // U+1F600 is one character but two UTF-16 code units.
    const Result<qint64> second =
        awaitTask(dao.insertRecord(QStringLiteral("a\U0001F600"), QString(), "text.strip", "Strip Emoji"));
    ASSERT_TRUE(second.isOk());
    EXPECT_EQ(second.value(), 2);

    const auto rows = awaitTask(dao.recentHistory());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 2);
    // Both rows carry the same timestamp, so this also pins the tie-break: the higher id comes
    // first. The input length is 3, one unit for the letter and two for the emoji, and the null
    // output text reads back equal to an empty one with length 0.
    EXPECT_EQ(rows.value()[0], (TransformHistoryData{2, "text.strip", "Strip Emoji", QStringLiteral("a\U0001F600"), "",
                                                     3, 0, "2026-03-01T14:05:09.123456"}));
    EXPECT_EQ(rows.value()[1], (TransformHistoryData{1, "case.upper", "UPPERCASE", "hello", "HELLO", 5, 5,
                                                     "2026-03-01T14:05:09.123456"}));
}

TEST_F(HistoryDaoTest, CreatedAtShowsMicrosecondsOnlyWhenNotZero) {
    struct Case {
        qint64 micros;
        const char* expected;
    };
    const Case cases[] = {
        {localMicros(2026, 3, 1, 14, 5, 9, 123, 456), "2026-03-01T14:05:09.123456"},
        {localMicros(2026, 3, 1, 14, 5, 9, 123, 0), "2026-03-01T14:05:09.123"},
        {localMicros(2026, 12, 31, 23, 59, 59, 0, 0), "2026-12-31T23:59:59.000"},
        {localMicros(2026, 1, 2, 3, 4, 5, 6, 7), "2026-01-02T03:04:05.006007"},
    };
    for (const Case& c : cases) {
        now = c.micros;
        ASSERT_TRUE(awaitTask(dao.insertRecord("a", "b", "c", "d")).isOk());
        const auto rows = awaitTask(dao.recentHistory());
        ASSERT_TRUE(rows.isOk());
        // Rows pile up across the cases and the last case lies earlier in the year than the
        // others, so the row is searched by its text instead of being taken from the front.
        const auto match = std::find_if(rows.value().begin(), rows.value().end(),
                                        [&](const auto& row) { return row.createdAt == QLatin1String(c.expected); });
        EXPECT_NE(match, rows.value().end()) << c.expected;
    }
}

TEST_F(HistoryDaoTest, RecentHistoryIsTheFiftyNewestNewestFirst) {
    const qint64 start = localMicros(2026, 3, 1, 10, 0, 0, 0, 0);
    // Rows are one second apart and numbered 0 to 59, so the fifty newest are 59 down to 10 and
    // the front one was stored at 10:00:59.
    for (int i = 0; i < 60; ++i) {
        now = start + qint64(i) * 1'000'000;
        ASSERT_TRUE(awaitTask(dao.insertRecord(QString::number(i), "out", "case.upper", "UPPERCASE")).isOk());
    }
    const auto rows = awaitTask(dao.recentHistory());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rows.value()[i].inputText, QString::number(59 - i));
    EXPECT_EQ(rows.value().front().createdAt, QStringLiteral("2026-03-01T10:00:59.000"));
}

TEST_F(HistoryDaoTest, RecentHistoryOrdersByTimestampNotByInsertion) {
    const qint64 base = localMicros(2026, 5, 5, 12, 0, 0, 0, 0);
    // Inserted as 2, 0, 3, 1 seconds after the base. Ordering by id would give 1, 3, 0, 2, so the
    // expected 3, 2, 1, 0 can only come from the timestamps.
    const qint64 offsets[] = {2'000'000, 0, 3'000'000, 1'000'000};
    for (qint64 offset : offsets) {
        now = base + offset;
        ASSERT_TRUE(awaitTask(dao.insertRecord(QString::number(offset / 1'000'000), "o", "t", "T")).isOk());
    }
    const auto rows = awaitTask(dao.recentHistory());
    ASSERT_TRUE(rows.isOk());
    QStringList order;
    for (const auto& row : rows.value())
        order << row.inputText;
    EXPECT_EQ(order, (QStringList{"3", "2", "1", "0"}));
}

TEST_F(HistoryDaoTest, AFailedInsertIsReportedAsAFailure) {
    // Dropping the table through the database's own connection makes the next DAO statements fail
    // for a real reason, without a mock.
    const auto dropped = awaitTask(db.run<bool>([](QSqlDatabase& connection) {
        QSqlQuery q(connection);
        return q.exec(QStringLiteral("DROP TABLE transform_history")) ? Result<bool>::success(true)
                                                                      : Result<bool>::failure("drop failed");
    }));
    ASSERT_TRUE(dropped.isOk());
    const auto insert = awaitTask(dao.insertRecord("a", "b", "c", "d"));
    ASSERT_FALSE(insert.isOk());
    EXPECT_TRUE(insert.error().contains(QStringLiteral("transform_history"))) << insert.error().toStdString();
    EXPECT_FALSE(awaitTask(dao.recentHistory()).isOk());
}

TEST(TransformHistoryDataTest, JsonUsesTheFieldNames) {
    const TransformHistoryData row{7, "case.upper", "UPPERCASE", "a", "A", 1, 1, "2026-03-01T14:05:09.123"};
    const nlohmann::ordered_json json = row.toJson();
    // An ordered_json keeps its keys in insertion order, so comparing the dumped text fixes the
    // key order as well as the names.
    EXPECT_EQ(json.dump(),
              R"({"id":7,"transformId":"case.upper","transformName":"UPPERCASE","inputText":"a",)"
              R"("outputText":"A","inputLength":1,"outputLength":1,"createdAt":"2026-03-01T14:05:09.123"})");
    const auto back = TransformHistoryData::fromJson(json);
    ASSERT_TRUE(back.isOk());
    EXPECT_EQ(back.value(), row);
    EXPECT_FALSE(TransformHistoryData::fromJson(nlohmann::ordered_json::parse(R"({"id":"7"})")).isOk());
}

} // namespace
