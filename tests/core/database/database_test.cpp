/*
 * Checks the SQLite store behind AppDatabase: the schema of new and upgraded files, the thread and
 * order in which statements run, file permissions, and the errors for files that cannot be used.
 * The tests drive the asynchronous DAO calls with awaitTask and look at the file through a second
 * connection of their own. The file is opened only by the first query, so a test has to issue one
 * before it can inspect what AppDatabase did. Most work in a temporary folder, but two use the
 * default location under XDG_DATA_HOME and so share one file.
 */
#include "core/database/daos/history_dao.h"
#include "core/database/daos/usage_dao.h"
#include "core/database/database.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace {

// A separate connection on the test thread for looking into (or preparing) a file.
class Inspector {
public:
    // A random name keeps this connection apart from those of other inspectors and of AppDatabase,
    // as Qt's connection names are global to the process. The check is an EXPECT because ASSERT
    // returns from the function, which a constructor does not allow.
    explicit Inspector(const QString& path) : m_name(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
    }
    ~Inspector() {
        // The false stops Qt from reopening a closed connection just to close it. The temporary
        // handle is gone before removeDatabase, and queries handed out by query() must be gone by
        // then too.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // On an SQL error the test is marked as failed but goes on, and the returned query has no
    // rows.
    QSqlQuery query(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q;
    }
    // With no row the answer is an invalid QVariant, which toInt() turns into 0. A check that
    // expects 0 therefore relies on a query that yields a row, as count(*) does.
    QVariant scalar(const QString& sql) {
        QSqlQuery q = query(sql);
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
};

struct Column {
    QString name;
    QString type;
    bool notNull;
    // Holds the default as SQL text, or null when the column has none. A string default therefore
    // keeps its quotes: '{}' is four characters here.
    QVariant defaultValue;
    bool primaryKey;
};

QList<Column> columnsOf(Inspector& inspector, const QString& table) {
    QList<Column> columns;
    QSqlQuery q = inspector.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // table_info answers with the position, name, type, not-null flag, default and key position of
    // each column. The key position counts from 1 and is 0 outside the primary key, hence the test
    // for more than 0.
    while (q.next())
        columns.append({q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() == 1, q.value(4),
                        q.value(5).toInt() > 0});
    return columns;
}

void expectColumns(const QList<Column>& actual, const QList<Column>& expected) {
    // Guards the indexing below, since the loop runs over the expected columns. A failed ASSERT
    // leaves only this function; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(actual[i].notNull, expected[i].notNull);
        // A null default and an empty one both read as an empty string, so whether there is a
        // default is compared before its text.
        EXPECT_EQ(actual[i].defaultValue.isNull(), expected[i].defaultValue.isNull());
        if (!expected[i].defaultValue.isNull()) {
            EXPECT_EQ(actual[i].defaultValue.toString(), expected[i].defaultValue.toString());
        }
        EXPECT_EQ(actual[i].primaryKey, expected[i].primaryKey);
    }
}

// The layout of a version 1 file: the history table alone, without usage_events.
const QString kVersion1Schema = QStringLiteral(
    "CREATE TABLE transform_history (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, transform_id TEXT NOT NULL, "
    "transform_name TEXT NOT NULL, input_text TEXT NOT NULL, output_text TEXT NOT NULL, "
    "input_length INTEGER NOT NULL, output_length INTEGER NOT NULL, created_at TEXT NOT NULL)");

class DatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only names the folder, which does not exist yet. Tests that prepare a file create it first;
    // the others leave that to AppDatabase.
    QString dataDir() const { return dir.filePath(QStringLiteral("data")); }
    QString dbPath() const { return dir.filePath(QStringLiteral("data/tandry_text.db")); }
};

TEST_F(DatabaseTest, NewFileHasBothTablesWithExactColumnsAtVersion2InWalMode) {
    {
        AppDatabase db(dataDir());
        EXPECT_FALSE(QFile::exists(dbPath())) << "the file is opened on the first query only";
        ASSERT_TRUE(awaitTask(db.historyDao().recentHistory()).isOk());
        EXPECT_TRUE(QFile::exists(dbPath()));

        // Declared after the database and so closed before it. That makes AppDatabase the last
        // connection to the file, and SQLite folds in and deletes the -wal file only when the last
        // one closes.
        Inspector inspector(dbPath());
        EXPECT_EQ(inspector.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 2);
        EXPECT_EQ(inspector.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        expectColumns(columnsOf(inspector, QStringLiteral("transform_history")),
                      {{"id", "INTEGER", true, {}, true},
                       {"transform_id", "TEXT", true, {}, false},
                       {"transform_name", "TEXT", true, {}, false},
                       {"input_text", "TEXT", true, {}, false},
                       {"output_text", "TEXT", true, {}, false},
                       {"input_length", "INTEGER", true, {}, false},
                       {"output_length", "INTEGER", true, {}, false},
                       {"created_at", "TEXT", true, {}, false}});
        expectColumns(columnsOf(inspector, QStringLiteral("usage_events")),
                      {{"id", "INTEGER", true, {}, true},
                       {"timestamp", "TEXT", true, {}, false},
                       {"provider", "TEXT", true, {}, false},
                       {"model_id", "TEXT", true, {}, false},
                       {"input_tokens", "INTEGER", true, {}, false},
                       {"output_tokens", "INTEGER", true, {}, false},
                       {"cost_usd", "REAL", true, {}, false},
                       {"task_label", "TEXT", true, {}, false},
                       {"extra", "TEXT", true, QStringLiteral("'{}'"), false}});
        // AUTOINCREMENT keys (they need sqlite_sequence) and no indexes of our own.
        EXPECT_EQ(inspector
                      .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                             "sql LIKE '%AUTOINCREMENT%'"))
                      .toInt(),
                  2);
        // An INTEGER PRIMARY KEY is the table's row id itself and needs no index, so even SQLite's
        // automatic ones would show up here as a difference.
        EXPECT_EQ(inspector.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")).toInt(),
                  0);
    }
    // Closing checkpoints the log back into the file.
    EXPECT_FALSE(QFile::exists(dbPath() + QStringLiteral("-wal")));
}

TEST_F(DatabaseTest, DefaultLocationIsTheApplicationDataFolder) {
    const QString expected =
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("tandry-text/tandry_text.db"));
    ASSERT_FALSE(qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
    // Removes what an earlier test or run left, so that the file's existence at the end proves
    // that this database created it.
    QFile::remove(expected);
    AppDatabase db;
    EXPECT_EQ(db.filePath(), expected);
    ASSERT_TRUE(awaitTask(db.usageDao().allEvents()).isOk());
    EXPECT_TRUE(QFile::exists(expected));
}

TEST_F(DatabaseTest, TemporaryFilesGoToTheDataFolder) {
    AppDatabase db(dataDir());
    // The setting is asked for on AppDatabase's own connection through run(), the way to hand it a
    // function that works on the connection directly.
    const Result<QString> tempDir = awaitTask(db.run<QString>([](QSqlDatabase& connection) {
        QSqlQuery q(connection);
        if (!q.exec(QStringLiteral("PRAGMA temp_store_directory")) || !q.next())
            return Result<QString>::failure(QStringLiteral("no answer"));
        return Result<QString>::success(q.value(0).toString());
    }));
    ASSERT_TRUE(tempDir.isOk()) << tempDir.error().toStdString();
    EXPECT_EQ(tempDir.value(), QDir::toNativeSeparators(dataDir()));
}

TEST_F(DatabaseTest, Version1FileKeepsItsHistoryAndGainsAnEmptyUsageTable) {
    // SQLite creates a missing file but not a missing folder.
    ASSERT_TRUE(QDir().mkpath(dataDir()));
    {
        // The block closes this connection before AppDatabase opens the file, so the upgrade meets
        // a finished version 1 database with no other user.
        Inspector old(dbPath());
        old.query(kVersion1Schema);
        old.query(QStringLiteral("INSERT INTO transform_history (transform_id, transform_name, input_text, "
                                 "output_text, input_length, output_length, created_at) VALUES "
                                 "('case.upper', 'UPPERCASE', 'abc', 'ABC', 3, 3, '2025-01-02T03:04:05.006'), "
                                 "('case.lower', 'lowercase', 'XY', 'xy', 2, 2, '2025-01-02T03:04:06.000')"));
        old.query(QStringLiteral("PRAGMA user_version = 1"));
    }

    AppDatabase db(dataDir());
    const auto history = awaitTask(db.historyDao().recentHistory());
    ASSERT_TRUE(history.isOk()) << history.error().toStdString();
    ASSERT_EQ(history.value().size(), 2);
    // The newest row comes first: case.lower was inserted second and is one second younger, so
    // case.upper with id 1 is at index 1. Comparing that whole row shows that the upgrade left
    // every field as it was.
    EXPECT_EQ(history.value()[0].transformId, QStringLiteral("case.lower"));
    EXPECT_EQ(history.value()[1],
              (TransformHistoryData{1, "case.upper", "UPPERCASE", "abc", "ABC", 3, 3, "2025-01-02T03:04:05.006"}));
    const auto usage = awaitTask(db.usageDao().allEvents());
    ASSERT_TRUE(usage.isOk()) << usage.error().toStdString();
    EXPECT_TRUE(usage.value().isEmpty());

    Inspector inspector(dbPath());
    EXPECT_EQ(inspector.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 2);
    // Nine columns, the same number as in a newly created file.
    EXPECT_EQ(columnsOf(inspector, QStringLiteral("usage_events")).size(), 9);
    EXPECT_EQ(inspector.scalar(QStringLiteral("SELECT count(*) FROM transform_history")).toInt(), 2);
}

TEST_F(DatabaseTest, WorkRunsOnTheDatabaseThreadAndResultsArriveOnTheCallingThread) {
    AppDatabase db(dataDir());
    QThread* const caller = QThread::currentThread();
    QThread* resumedOn = nullptr;
    // The lambda is kept in a variable because the coroutine reaches its captures through the
    // lambda object, which must live until the task is done.
    auto probe = [&]() -> QCoro::Task<Result<QThread*>> {
        Result<QThread*> worker = co_await db.run<QThread*>(
            [](QSqlDatabase&) { return Result<QThread*>::success(QThread::currentThread()); });
        // The line after co_await runs wherever the coroutine was resumed, so this records the
        // thread on which the result arrives. The function passed to run() reports the thread that
        // did the work.
        resumedOn = QThread::currentThread();
        co_return worker;
    };
    const Result<QThread*> worker = awaitTask(probe());
    ASSERT_TRUE(worker.isOk());
    EXPECT_NE(worker.value(), caller);
    EXPECT_EQ(resumedOn, caller);

    const auto ids = awaitTask(db.historyDao().insertRecord("in", "out", "case.upper", "UPPERCASE"));
    ASSERT_TRUE(ids.isOk());
}

TEST_F(DatabaseTest, StatementsRunInTheOrderTheyWereIssued) {
    AppDatabase db(dataDir());
    // Tasks start at once; none is awaited before the read is issued.
    std::vector<QCoro::Task<Result<qint64>>> inserts;
    for (int i = 0; i < 5; ++i)
        inserts.push_back(db.historyDao().insertRecord(QString::number(i), "x", "t", "T"));
    // The read is issued while the five inserts may still be waiting. Finding all five rows shows
    // that it did not overtake them.
    const auto rows = awaitTask(db.historyDao().recentHistory());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 5);
    // Newest first, so index 0 holds input "4" and index 4 holds "0". Two inserts that had changed
    // places would show here.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows.value()[i].inputText, QString::number(4 - i));
    // The tasks are kept until now so that the outcome of each insert can be checked too. A task
    // can only be moved, hence std::move.
    for (auto& insert : inserts)
        EXPECT_TRUE(awaitTask(std::move(insert)).isOk());
}

TEST_F(DatabaseTest, AFileThatCannotBeOpenedFailsEachOperation) {
    // A regular file where the data folder should be.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A path below a regular file can be neither created nor opened, whatever rights the test runs
    // with, so this works for root as well.
    AppDatabase db(blocked);
    const auto insert = awaitTask(db.historyDao().insertRecord("a", "b", "c", "d"));
    ASSERT_FALSE(insert.isOk());
    EXPECT_TRUE(insert.error().startsWith(QStringLiteral("Could not open the database: ")))
        << insert.error().toStdString();
    // A second operation, through the other DAO, has to fail too: the error must not be limited to
    // the call that first tried to open the file.
    EXPECT_FALSE(awaitTask(db.usageDao().allEvents()).isOk());
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    // The answer 0 for a path that cannot be read equals none of the modes the tests expect, so a
    // missing file fails the comparison.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The mask drops the file type and keeps the permission bits: 0100600 for a regular file
    // becomes 0600.
    return info.st_mode & 07777;
}

TEST_F(DatabaseTest, NewDatabaseItsJournalsAndTheFoldersItCreatesAreTheOwnersAlone) {
    // Two levels are missing, data and data/inner, so the test covers the folders created on the
    // way and not just the last one.
    AppDatabase db(dataDir() + QStringLiteral("/inner"));
    ASSERT_TRUE(awaitTask(db.historyDao().insertRecord("a", "b", "case.upper", "UPPERCASE")).isOk());
    const QString file = db.filePath();
    EXPECT_EQ(modeOf(file), mode_t(0600));
    // Write-ahead logging keeps its two files beside the database while it is open.
    ASSERT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
    EXPECT_EQ(modeOf(file + QStringLiteral("-wal")), mode_t(0600));
    EXPECT_EQ(modeOf(file + QStringLiteral("-shm")), mode_t(0600));
    EXPECT_EQ(modeOf(dataDir()), mode_t(0700));
    EXPECT_EQ(modeOf(dataDir() + QStringLiteral("/inner")), mode_t(0700));
}

TEST_F(DatabaseTest, ProfileReadableByOthersIsTightenedWhenOpenedAndKeepsItsRows) {
    // The default data folder of this test profile, as an older version left it.
    const QString folder = QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("tandry-text"));
    {
        // Creates the file and a row, then closes the database at the end of the block. The modes
        // are loosened afterwards, so the second AppDatabase meets an existing profile that others
        // can read.
        AppDatabase db;
        ASSERT_TRUE(awaitTask(db.historyDao().insertRecord("kept", "row", "case.upper", "UPPERCASE")).isOk());
    }
    const QString file = folder + QStringLiteral("/tandry_text.db");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);

    AppDatabase db;
    const auto rows = awaitTask(db.historyDao().recentHistory());
    ASSERT_TRUE(rows.isOk()) << rows.error().toStdString();
    // Asks only for some row and not for a number, because the default location may hold rows of
    // other tests or earlier runs.
    EXPECT_FALSE(rows.value().isEmpty());
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
}

} // namespace

TEST_F(DatabaseTest, FileFromANewerVersionIsRefusedAndLeftUnchanged) {
    ASSERT_TRUE(QDir().mkpath(dataDir()));
    {
        // Closing this connection at the end of the block leaves the file complete on disk before
        // its bytes are read for the comparison.
        Inspector newer(dbPath());
        newer.query(QStringLiteral("CREATE TABLE future_things (x INTEGER)"));
        newer.query(QStringLiteral("PRAGMA user_version = 99"));
    }
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    {
        // The block ends the database before the file is read again, so anything written while
        // closing would be caught as well.
        AppDatabase db(dataDir());
        const auto insert = awaitTask(db.historyDao().insertRecord("in", "out", "case.upper", "UPPERCASE"));
        ASSERT_FALSE(insert.isOk());
        EXPECT_TRUE(insert.error().contains(QStringLiteral("belongs to a newer version of Tandry Text")))
            << insert.error().toStdString();
        EXPECT_TRUE(insert.error().contains(QStringLiteral("schema version 99")));
        // Reading is refused like writing, and also on the second try.
        const auto history = awaitTask(db.historyDao().recentHistory());
        EXPECT_FALSE(history.isOk());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The journal mode is stored in the file's header, so even a switch to write-ahead logging
    // without a new table would change the bytes.
    EXPECT_EQ(file.readAll(), before); // no tables, no version change, no switch to write-ahead logging
    Inspector inspector(dbPath());
    EXPECT_EQ(inspector.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 99);
    EXPECT_EQ(inspector.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
}
