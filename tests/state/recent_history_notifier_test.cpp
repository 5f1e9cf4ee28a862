// The recent-history holder on a real SQLite file: the first read, the limit
// and order, re-reading after an insert, overlapping reads, a failing read,
// and the holder handed out by the application state.

#include "core/database/daos/history_dao.h"
#include "core/database/database.h"
#include "state/app_state.h"
#include "state/recent_history_notifier.h"
#include "support/await_task.h"
#include "support/test_app_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class RecentHistoryNotifierTest : public ::testing::Test {
protected:
    // One second apart, so every row has its own created_at.
    qint64 next() {
        m_now += 1'000'000;
        return m_now;
    }

    void insert(const QString& input, const QString& output = QStringLiteral("out")) {
        const Result<qint64> id = awaitTask(
            db.historyDao().insertRecord(input, output, QStringLiteral("case.upper"), QStringLiteral("UPPERCASE")));
        ASSERT_TRUE(id.isOk()) << id.error().toStdString();
    }

    // Keeps the database worker busy for a moment, so that the reads issued
    // next are still queued when their callers reach their first await.
    QCoro::Task<Result<bool>> occupyWorker() {
        return db.run<bool>([](QSqlDatabase&) {
            QThread::msleep(300);
            return Result<bool>::success(true);
        });
    }

    static bool waitForLoad(RecentHistoryNotifier& notifier, QSignalSpy& spy, int count = 1) {
        return QTest::qWaitFor([&] { return spy.count() >= count && !notifier.isLoading(); }, 10'000);
    }

    QTemporaryDir dir;
    qint64 m_now = QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    AppDatabase db{dir.path(), [this] { return next(); }};
};

TEST_F(RecentHistoryNotifierTest, StartsEmptyAndFillsFromTheFileWithoutBlocking) {
    for (int i = 0; i < 3; ++i)
        insert(QString::number(i));
    auto busy = occupyWorker();
    RecentHistoryNotifier notifier(db.historyDao());
    // The read waits on the database worker, not here: the constructor returns at once, empty.
    EXPECT_TRUE(notifier.value().isEmpty());
    EXPECT_FALSE(notifier.isLoaded());
    EXPECT_TRUE(notifier.isLoading());

    QSignalSpy loads(&notifier, &RecentHistoryNotifier::loadFinished);
    ASSERT_TRUE(waitForLoad(notifier, loads));
    EXPECT_TRUE(notifier.isLoaded());
    ASSERT_EQ(notifier.value().size(), 3);
    EXPECT_EQ(notifier.value().first().inputText, QStringLiteral("2"));
    EXPECT_EQ(notifier.value().last().inputText, QStringLiteral("0"));
}

TEST_F(RecentHistoryNotifierTest, SixtyRowsGiveTheFiftyNewestNewestFirst) {
    for (int i = 0; i < 60; ++i)
        insert(QStringLiteral("input %1").arg(i));
    RecentHistoryNotifier notifier(db.historyDao(), false);
    QCoro::waitFor(notifier.refresh());

    const QList<TransformHistoryData>& rows = notifier.value();
    ASSERT_EQ(rows.size(), HistoryDao::kRecentLimit);
    EXPECT_EQ(rows.first().inputText, QStringLiteral("input 59"));
    EXPECT_EQ(rows.last().inputText, QStringLiteral("input 10"));
    for (qsizetype i = 1; i < rows.size(); ++i)
        EXPECT_GT(rows[i - 1].createdAt, rows[i].createdAt) << "row " << i;
}

TEST_F(RecentHistoryNotifierTest, RefreshAfterAnInsertShowsTheNewRecordFirstAndNotifies) {
    insert(QStringLiteral("older"));
    RecentHistoryNotifier notifier(db.historyDao(), false);
    QCoro::waitFor(notifier.refresh());
    ASSERT_EQ(notifier.value().size(), 1);

    insert(QStringLiteral("newer"), QStringLiteral("NEWER"));
    // Without a refresh the holder keeps what it read.
    EXPECT_EQ(notifier.value().size(), 1);

    QSignalSpy changes(&notifier, &StateNotifierBase::changed);
    QCoro::waitFor(notifier.refresh());
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(notifier.value().size(), 2);
    EXPECT_EQ(notifier.value().first().inputText, QStringLiteral("newer"));
    EXPECT_EQ(notifier.value().first().outputText, QStringLiteral("NEWER"));
    EXPECT_EQ(notifier.value().first().transformName, QStringLiteral("UPPERCASE"));
}

TEST_F(RecentHistoryNotifierTest, OverlappingRefreshesPublishOnlyTheNewestAnswer) {
    insert(QStringLiteral("a"));
    RecentHistoryNotifier notifier(db.historyDao(), false);
    QSignalSpy changes(&notifier, &StateNotifierBase::changed);
    QSignalSpy loads(&notifier, &RecentHistoryNotifier::loadFinished);
    // All three queue behind the busy worker: the first read sees one row, the
    // insert adds one, the second read sees both. The first answer arrives
    // after the second read was asked for, and must not be shown.
    auto busy = occupyWorker();
    notifier.refresh();
    auto pendingInsert = db.historyDao().insertRecord(QStringLiteral("b"), QStringLiteral("B"),
                                                      QStringLiteral("case.upper"), QStringLiteral("UPPERCASE"));
    notifier.refresh();
    ASSERT_TRUE(waitForLoad(notifier, loads, 2));
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(notifier.value().size(), 2);
    EXPECT_EQ(notifier.value().first().inputText, QStringLiteral("b"));
}

TEST_F(RecentHistoryNotifierTest, AFailedReadKeepsTheRowsAndTellsWhy) {
    insert(QStringLiteral("kept"));
    RecentHistoryNotifier notifier(db.historyDao(), false);
    QCoro::waitFor(notifier.refresh());
    ASSERT_EQ(notifier.value().size(), 1);

    const auto dropped = awaitTask(db.run<bool>([](QSqlDatabase& connection) {
        QSqlQuery query(connection);
        return query.exec(QStringLiteral("DROP TABLE transform_history")) ? Result<bool>::success(true)
                                                                          : Result<bool>::failure("drop failed");
    }));
    ASSERT_TRUE(dropped.isOk());
    QSignalSpy changes(&notifier, &StateNotifierBase::changed);
    QCoro::waitFor(notifier.refresh());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(notifier.value().size(), 1);
    EXPECT_TRUE(notifier.lastError().contains(QStringLiteral("transform_history")))
        << notifier.lastError().toStdString();
}

TEST(RecentHistoryFromAppState, TheStateHandsOutOneHolderOverItsOwnDatabaseFile) {
    QTemporaryDir dir;
    AppState state(testAppStateOptions(dir));

    ASSERT_TRUE(awaitTask(state.history().insertRecord(QStringLiteral("x"), QStringLiteral("X"),
                                                       QStringLiteral("case.upper"), QStringLiteral("UPPERCASE")))
                    .isOk());
    RecentHistoryNotifier& recent = state.recentHistory();
    EXPECT_EQ(&recent, &state.recentHistory());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recent.isLoaded(); }, 10'000));
    ASSERT_EQ(recent.value().size(), 1);
    EXPECT_EQ(recent.value().first().outputText, QStringLiteral("X"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/tandry_text.db"))));
}

} // namespace
