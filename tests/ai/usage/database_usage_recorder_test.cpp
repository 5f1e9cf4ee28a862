/*
 * Runs the usage recorder against a real database in a temporary directory. Tests either write
 * through the recorder and inspect the stored row through the DAO, or plant rows through the DAO
 * and read them back with the recorder's query. Planting goes around UsageEvent, so the table can
 * hold text that a typed event could not carry, such as an unknown provider key or a timestamp
 * that is no date. Every test gets its own fixture and so starts with an empty table.
 */
#include "ai/usage/database_usage_recorder.h"
#include "core/database/daos/history_dao.h"
#include "core/database/daos/usage_dao.h"
#include "core/database/database.h"
#include "support/await_task.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

// The strings passed in end in Z, which makes fromString return a UTC time. Text it can't parse
// would give an invalid QDateTime, not an error.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

class DatabaseUsageRecorderTest : public ::testing::Test {
protected:
    // Declaration order matters: the database opens inside dir, and dao and recorder refer to the
    // database. Destruction runs in reverse, so the database is gone before the directory is
    // deleted.
    QTemporaryDir dir;
    AppDatabase db{dir.path()};
    UsageDao& dao = db.usageDao();
    DatabaseUsageRecorder recorder{dao};

    // A failed ASSERT_TRUE returns from this helper alone; the calling test is marked failed but
    // carries on with the row absent.
    void insertRow(const QString& timestamp, const QString& provider, const QString& extra = QStringLiteral("{}")) {
        ASSERT_TRUE(awaitTask(dao.insertEvent(timestamp, provider, "m", 1, 2, 0.5, "task", extra)).isOk());
    }
};

TEST_F(DatabaseUsageRecorderTest, RecordStoresUtcTimestampProviderKeyAndExtraJson) {
    // 12:30 at +02:00 is 10:30 UTC.
    const QDateTime local(QDate(2026, 3, 1), QTime(12, 30, 0, 250), QTimeZone(2 * 3600));
    Json extra = Json::object();
    extra["note"] = "x";
    extra["n"] = 2;
    const UsageEvent event(local, AiProvider::anthropic, "claude-sonnet-4-5", 1200, 345, 0.0123, "ai.summary", extra);
    const auto recorded = awaitTask(recorder.record(event));
    ASSERT_TRUE(recorded.isOk()) << recorded.error().toStdString();

    const auto rows = awaitTask(dao.allEvents());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 1);
    // The id is 1 because the table was empty. The extra text keeps "note" before "n", the order
    // in which the members were added, and the milliseconds survive the shift to UTC.
    EXPECT_EQ(rows.value()[0], (UsageEventRow{1, "2026-03-01T10:30:00.250Z", "anthropic", "claude-sonnet-4-5", 1200,
                                              345, 0.0123, "ai.summary", R"({"note":"x","n":2})"}));

    const auto events = awaitTask(recorder.query(std::nullopt));
    ASSERT_TRUE(events.isOk());
    ASSERT_EQ(events.value().size(), 1);
    EXPECT_EQ(events.value()[0], event);
}

TEST_F(DatabaseUsageRecorderTest, QueryKeepsEventsNotBeforeTheCutoffNewestFirst) {
    // Inserted as 1, 3 and 2 March, so neither insertion order nor its reverse gives the expected
    // 3, 2, 1.
    insertRow("2026-03-01T10:00:00.000Z", "openai");
    insertRow("2026-03-03T10:00:00.000Z", "gemini");
    insertRow("2026-03-02T10:00:00.000Z", "grok");

    struct Case {
        std::optional<QDateTime> since;
        QStringList providers;
    };
    const Case cases[] = {
        {std::nullopt, {"gemini", "grok", "openai"}},
        {utc("2026-03-02T10:00:00.000Z"), {"gemini", "grok"}}, // equal to an event's time: kept
        {utc("2026-03-02T10:00:00.001Z"), {"gemini"}},
        {utc("2026-03-04T00:00:00.000Z"), {}},
    };
    for (const Case& c : cases) {
        const auto events = awaitTask(recorder.query(c.since));
        ASSERT_TRUE(events.isOk());
        QStringList providers;
        for (const UsageEvent& e : events.value())
            providers << aiProviderKey(e.provider());
        EXPECT_EQ(providers, c.providers) << (c.since ? c.since->toString(Qt::ISODateWithMs).toStdString() : "none");
    }
}

TEST_F(DatabaseUsageRecorderTest, UnknownProviderReadsAsOpenai) {
    insertRow("2026-03-01T10:00:00.000Z", "mistral");
    insertRow("2026-03-01T11:00:00.000Z", "other");
    const auto events = awaitTask(recorder.query(std::nullopt));
    ASSERT_TRUE(events.isOk());
    ASSERT_EQ(events.value().size(), 2);
    // Newest first puts the 11:00 row at index 0. The key "other" is a provider of its own, so
    // only the unknown key at index 1 takes the fallback.
    EXPECT_EQ(events.value()[0].provider(), AiProvider::other);
    EXPECT_EQ(events.value()[1].provider(), AiProvider::openai);
}

TEST_F(DatabaseUsageRecorderTest, ExtraThatIsNotAJsonObjectReadsAsEmpty) {
    // Mixes valid JSON of the wrong kind (array, string, number) with text that doesn't parse.
    // Neither kind may fail the query.
    const char* damaged[] = {"[1,2]", "not json", "\"text\"", "42", "", "{\"a\":"};
    for (const char* extra : damaged)
        insertRow("2026-03-01T10:00:00.000Z", "openai", QString::fromLatin1(extra));
    insertRow("2026-03-01T10:00:00.000Z", "openai", R"({"kept":[1,{"b":null}]})");

    const auto events = awaitTask(recorder.query(std::nullopt));
    ASSERT_TRUE(events.isOk()) << events.error().toStdString();
    ASSERT_EQ(events.value().size(), 7);
    EXPECT_EQ(events.value()[0].extra().dump(), R"({"kept":[1,{"b":null}]})");
    // All seven rows share one timestamp, and ties come back with the latest insertion first. The
    // good row is therefore at 0, damaged[5] at 1 and damaged[0] at 6, hence 6 - i.
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(events.value()[i].extra(), Json::object()) << damaged[6 - i];
}

TEST_F(DatabaseUsageRecorderTest, UnreadableTimestampFailsTheQuery) {
    insertRow("2026-03-01T10:00:00.000Z", "openai");
    // One bad row fails the whole query, even beside a good one, and the error must quote the
    // stored text so that the row can be found.
    insertRow("yesterday", "openai");
    const auto events = awaitTask(recorder.query(std::nullopt));
    ASSERT_FALSE(events.isOk());
    EXPECT_TRUE(events.error().contains(QStringLiteral("yesterday"))) << events.error().toStdString();
}

TEST_F(DatabaseUsageRecorderTest, StoredMicrosecondsAndOffsetsAreRead) {
    insertRow("2026-03-01T10:00:00.123456Z", "openai");
    insertRow("2026-03-01T11:30:00.000+02:00", "gemini"); // 09:30 UTC: older despite its larger text
    const auto events = awaitTask(recorder.query(std::nullopt));
    ASSERT_TRUE(events.isOk()) << events.error().toStdString();
    ASSERT_EQ(events.value().size(), 2);
    // Digits beyond milliseconds are lost on reading: .123456 comes back as .123.
    EXPECT_EQ(events.value()[0].timestamp(), utc("2026-03-01T10:00:00.123Z"));
    EXPECT_EQ(events.value()[1].timestamp(), utc("2026-03-01T09:30:00.000Z"));
}

TEST_F(DatabaseUsageRecorderTest, ClearRemovesUsageAndLeavesHistory) {
    // The history record sits in the same database, so a clear that reached beyond the usage table
    // would show up in the last check.
    ASSERT_TRUE(awaitTask(db.historyDao().insertRecord("a", "A", "case.upper", "UPPERCASE")).isOk());
    insertRow("2026-03-01T10:00:00.000Z", "openai");
    ASSERT_TRUE(awaitTask(recorder.clear()).isOk());
    const auto events = awaitTask(recorder.query(std::nullopt));
    ASSERT_TRUE(events.isOk());
    EXPECT_TRUE(events.value().isEmpty());
    const auto history = awaitTask(db.historyDao().recentHistory());
    ASSERT_TRUE(history.isOk());
    EXPECT_EQ(history.value().size(), 1);
}

} // namespace
