/*
 * Checks the storing, reading and clearing of usage events on a real SQLite file, including what
 * happens while another connection holds the write lock. Most tests await a DAO insert and compare
 * the rows that allEvents returns, newest timestamp first. For the lock tests a helper class opens
 * a second connection to the same file and keeps a transaction open until it is released. The
 * tables must already exist by then, so those tests run a read through the DAO first.
 */
#include "core/database/daos/history_dao.h"
#include "core/database/daos/usage_dao.h"
#include "core/database/database.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The folder is declared before the database so that it exists when the file is opened and is
// removed only after the database is gone.
class UsageDaoTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppDatabase db{dir.path()};
    UsageDao& dao = db.usageDao();
};

// Insertion order differs from time order: the second row is the newest and the third falls
// between the others, so the ids come back as 2, 3, 1. The timestamps share one fixed-width UTC
// format, which makes text order and time order agree.
TEST_F(UsageDaoTest, InsertedRowsReadBackByTimestampDescending) {
    ASSERT_TRUE(awaitTask(dao.insertEvent("2026-03-01T10:00:00.000Z", "openai", "gpt-4.1-mini", 120, 30, 0.0042,
                                          "ai.fix_grammar", R"({"k":1})"))
                    .isOk());
    // The extra argument is left out here, and the row is expected to read back with an empty JSON
    // object in its place.
    const auto second = awaitTask(
        dao.insertEvent("2026-03-02T09:00:00.000Z", "anthropic", "claude-haiku-4-5", 5, 6, 0.25, "ai.summary"));
    ASSERT_TRUE(second.isOk());
    EXPECT_EQ(second.value(), 2);
    ASSERT_TRUE(
        awaitTask(dao.insertEvent("2026-03-01T12:00:00.000Z", "ollama", "llama3", 0, 0, 0.0, "ai.translate")).isOk());

    const auto rows = awaitTask(dao.allEvents());
    ASSERT_TRUE(rows.isOk()) << rows.error().toStdString();
    ASSERT_EQ(rows.value().size(), 3);
    EXPECT_EQ(rows.value()[0], (UsageEventRow{2, "2026-03-02T09:00:00.000Z", "anthropic", "claude-haiku-4-5", 5, 6,
                                              0.25, "ai.summary", "{}"}));
    EXPECT_EQ(rows.value()[1].taskLabel, QStringLiteral("ai.translate"));
    EXPECT_EQ(rows.value()[2], (UsageEventRow{1, "2026-03-01T10:00:00.000Z", "openai", "gpt-4.1-mini", 120, 30, 0.0042,
                                              "ai.fix_grammar", R"({"k":1})"}));
}

TEST_F(UsageDaoTest, ExtraDefaultsToAnEmptyObjectInTheTable) {
    // Plain SQL is used on purpose: going through insertEvent would test the default of the C++
    // argument, while this leaves the column out and so tests the default in the table definition.
    const auto inserted = awaitTask(db.run<bool>([](QSqlDatabase& connection) {
        QSqlQuery q(connection);
        const bool ok = q.exec(QStringLiteral(
            "INSERT INTO usage_events (timestamp, provider, model_id, input_tokens, output_tokens, cost_usd, "
            "task_label) VALUES ('2026-01-01T00:00:00.000Z', 'openai', 'm', 1, 2, 0.5, 't')"));
        return ok ? Result<bool>::success(true) : Result<bool>::failure("insert failed");
    }));
    ASSERT_TRUE(inserted.isOk());
    const auto rows = awaitTask(dao.allEvents());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 1);
    EXPECT_EQ(rows.value()[0].extra, QStringLiteral("{}"));
}

TEST_F(UsageDaoTest, ClearAllRemovesEveryUsageRowAndLeavesHistory) {
    // One history row is stored first, so that clearing too much would show up as an empty history
    // at the end.
    ASSERT_TRUE(awaitTask(db.historyDao().insertRecord("in", "out", "case.upper", "UPPERCASE")).isOk());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(awaitTask(dao.insertEvent("2026-03-01T10:00:00.000Z", "openai", "m", 1, 1, 0.01, "t")).isOk());

    const auto cleared = awaitTask(dao.clearAll());
    ASSERT_TRUE(cleared.isOk()) << cleared.error().toStdString();
    const auto rows = awaitTask(dao.allEvents());
    ASSERT_TRUE(rows.isOk());
    EXPECT_TRUE(rows.value().isEmpty());
    const auto history = awaitTask(db.historyDao().recentHistory());
    ASSERT_TRUE(history.isOk());
    EXPECT_EQ(history.value().size(), 1);
}

TEST_F(UsageDaoTest, DataIsBoundNotSpliced) {
    // The quote would close a text literal if the value were pasted into the statement. With bound
    // parameters it is plain data and reads back unchanged, even in the extra column, where it is
    // not JSON.
    const QString hostile = QStringLiteral("x'); DROP TABLE usage_events; --");
    ASSERT_TRUE(
        awaitTask(dao.insertEvent("2026-03-01T10:00:00.000Z", hostile, hostile, 1, 1, 0.0, hostile, hostile)).isOk());
    const auto rows = awaitTask(dao.allEvents());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 1);
    EXPECT_EQ(rows.value()[0].provider, hostile);
    EXPECT_EQ(rows.value()[0].extra, hostile);
}

TEST(UsageEventRowTest, JsonUsesTheFieldNames) {
    const UsageEventRow row{3, "2026-03-01T10:00:00.000Z", "openai", "gpt-4.1", 10, 20, 0.5, "ai.summary", "{}"};
    const nlohmann::ordered_json json = row.toJson();
    EXPECT_EQ(json.dump(),
              R"({"id":3,"timestamp":"2026-03-01T10:00:00.000Z","provider":"openai","modelId":"gpt-4.1",)"
              R"("inputTokens":10,"outputTokens":20,"costUsd":0.5,"taskLabel":"ai.summary","extra":"{}"})");
    const auto back = UsageEventRow::fromJson(json);
    ASSERT_TRUE(back.isOk());
    EXPECT_EQ(back.value(), row);
}

// Another copy of the program writing to the same file: a connection of its
// own that holds the write lock until released.
class SecondWriter {
public:
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The inserted row
    // stays uncommitted until release. The insert needs usage_events to exist, so the DAO must
    // have created the tables before this runs.
    explicit SecondWriter(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery begin(db);
        EXPECT_TRUE(begin.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QSqlQuery insert(db);
        EXPECT_TRUE(insert.exec(QStringLiteral("INSERT INTO usage_events (timestamp, provider, model_id, input_tokens, "
                                               "output_tokens, cost_usd, task_label) VALUES "
                                               "('2026-01-01T00:00:00.000Z', 'openai', 'other-copy', 1, 1, 0, 't')")));
    }
    // Releasing first closes the connection and lets the local handle inside release go out of
    // scope. Qt warns when a connection is removed while handles to it are still alive.
    ~SecondWriter() {
        release();
        QSqlDatabase::removeDatabase(kName);
    }
    // Can be called twice, by the timer and again by the destructor: passing false keeps Qt from
    // reopening the closed connection, so the second call finds it closed and does nothing. It
    // commits instead of rolling back, which makes the helper's row visible afterwards.
    void release() {
        QSqlDatabase db = QSqlDatabase::database(kName, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            db.close();
        }
    }

private:
    // The name is shared by all instances, so only one may live at a time; adding a connection
    // under a name already in use replaces the earlier one.
    static inline const QString kName = QStringLiteral("second-writer");
};

TEST_F(UsageDaoTest, InsertsWaitOutAnotherCopyHoldingTheDatabasePastTheBusyTimeout) {
    ASSERT_TRUE(awaitTask(dao.allEvents()).isOk()); // the file and its tables exist
    SecondWriter other(db.filePath());
    // Held longer than SQLite's own five-second wait for one statement.
    QTimer::singleShot(6500, [&other] { other.release(); });
    QElapsedTimer waited;
    waited.start();
    // The release is a timer event on this thread, so it can only arrive if events are processed
    // while the insert is awaited.
    const auto usage = awaitTask(
        dao.insertEvent("2026-03-01T10:00:00.000Z", "openai", "gpt-4.1-mini", 120, 30, 0.0042, "tone.professional"));
    ASSERT_TRUE(usage.isOk()) << usage.error().toStdString();
    // The release is due after 6500 ms, but Qt's default timer for such long intervals may fire up
    // to 5 percent early, about 325 ms. The bound of 6000 leaves room for that and still lies
    // beyond five seconds.
    EXPECT_GE(waited.elapsed(), 6000) << "the lock was still held then";
    const auto history = awaitTask(db.historyDao().insertRecord("in", "out", "case.upper", "UPPERCASE"));
    ASSERT_TRUE(history.isOk()) << history.error().toStdString();

    const auto rows = awaitTask(dao.allEvents());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 2);
    // The helper's row was written first but is dated January, so it comes after the March row.
    EXPECT_EQ(rows.value()[0].modelId, QStringLiteral("gpt-4.1-mini"));
    EXPECT_EQ(rows.value()[1].modelId, QStringLiteral("other-copy"));
}

TEST_F(UsageDaoTest, InsertGivesUpWithTheReasonOnceItsPatienceIsSpent) {
    ASSERT_TRUE(awaitTask(dao.allEvents()).isOk());
    // With no patience left the insert has to fail while the lock is held. Nothing releases it
    // before the helper is destroyed at the end of the test.
    db.setWritePatience(std::chrono::milliseconds(0));
    SecondWriter other(db.filePath());
    const auto usage = awaitTask(dao.insertEvent("2026-03-01T10:00:00.000Z", "openai", "m", 1, 1, 0.0, "t"));
    ASSERT_FALSE(usage.isOk());
    EXPECT_TRUE(usage.error().contains(QStringLiteral("locked"))) << usage.error().toStdString();
}

} // namespace
