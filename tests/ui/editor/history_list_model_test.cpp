// The history list model over the recent-history holder and a real SQLite
// file: rows newest first and capped, every role, resets under
// QAbstractItemModelTester, and the safe one-line previews and time texts.

#include "ui/ui_test_fixture.h"

#include "core/database/daos/history_dao.h"
#include "state/recent_history_notifier.h"
#include "support/await_task.h"
#include "ui/editor/history_list_model.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>

namespace {

// The model under test reads only from the RecentHistoryNotifier, while records enter through the
// history DAO into the database. The tests therefore insert first and then refresh the holder, so
// that it has read the rows before the model is checked.
class HistoryListModelTest : public UiTestFixture {
protected:
    // Waits for the write to finish, so records are stored in the order of the calls. A failed
    // assertion leaves only this helper: the test records the failure and goes on.
    void insert(const QString& input, const QString& output, const QString& id = QStringLiteral("case.upper"),
                const QString& name = QStringLiteral("UPPERCASE")) {
        ASSERT_TRUE(awaitTask(state().history().insertRecord(input, output, id, name)).isOk());
    }

    // Blocks until the holder has read the database, so a model built from the returned reference
    // starts with the stored rows. The holder belongs to the fixture's state, not to the caller.
    RecentHistoryNotifier& loadedHistory() {
        RecentHistoryNotifier& recent = state().recentHistory();
        QCoro::waitFor(recent.refresh());
        return recent;
    }
};

TEST_F(HistoryListModelTest, RowsFollowTheHolderNewestFirstUnderTheModelTester) {
    // Loaded while nothing is stored, so the model starts with no rows and must pick up both
    // records from the later refresh, under the eyes of the tester.
    RecentHistoryNotifier& recent = loadedHistory();
    HistoryListModel model(recent);
    // Fatal mode aborts the test program on a broken model rule. Being declared after the model,
    // the tester is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);

    insert(QStringLiteral("first input"), QStringLiteral("FIRST INPUT"));
    // The second insert is the newest and so lands in row 0. Its output spans three lines, which
    // makes the one-line preview differ from the full text.
    insert(QStringLiteral("{\"a\":1}"), QStringLiteral("{\n  \"a\": 1\n}"), QStringLiteral("dev.json_pretty"),
           QStringLiteral("Format JSON"));
    QCoro::waitFor(recent.refresh());

    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex newest = model.index(0);
    EXPECT_EQ(newest.data(Qt::DisplayRole).toString(), QStringLiteral("Format JSON"));
    EXPECT_EQ(newest.data(HistoryListModel::TransformIdRole).toString(), QStringLiteral("dev.json_pretty"));
    EXPECT_EQ(newest.data(HistoryListModel::InputLineRole).toString(), QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(newest.data(HistoryListModel::OutputLineRole).toString(), QStringLiteral("{…"));
    EXPECT_EQ(newest.data(HistoryListModel::OutputTextRole).toString(), QStringLiteral("{\n  \"a\": 1\n}"));
    EXPECT_EQ(model.index(1).data(Qt::DisplayRole).toString(), QStringLiteral("UPPERCASE"));
    // Read back from the model, as the test fixes no clock; the same text is then expected inside
    // the accessible name.
    const QString time = newest.data(HistoryListModel::TimeTextRole).toString();
    EXPECT_FALSE(time.isEmpty());
    // Screen readers hear the transform's name and the time.
    EXPECT_EQ(newest.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Format JSON, %1").arg(time));
    const std::optional<TransformHistoryData> record = model.record(1);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->inputText, QStringLiteral("first input"));
    // With two rows the valid numbers are 0 and 1. Row 2 is one past the end, and -1 is what an
    // invalid QModelIndex gives as its row; both yield an empty optional.
    EXPECT_FALSE(model.record(2).has_value());
    EXPECT_FALSE(model.record(-1).has_value());
}

TEST_F(HistoryListModelTest, SixtyRecordsShowTheFiftyNewest) {
    // Row r should show record 59 - r: row 0 holds "in 59" and row 49 holds "in 10", so records 0
    // to 9 fall off the end.
    for (int i = 0; i < 60; ++i)
        insert(QStringLiteral("in %1").arg(i), QStringLiteral("out %1").arg(i));
    HistoryListModel model(loadedHistory());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 50);
    EXPECT_EQ(model.index(0).data(HistoryListModel::InputLineRole).toString(), QStringLiteral("in 59"));
    EXPECT_EQ(model.index(49).data(HistoryListModel::InputLineRole).toString(), QStringLiteral("in 10"));
}

TEST_F(HistoryListModelTest, ATenMegabyteRecordGivesShortPreviewsAndKeepsItsOutputWhole) {
    QString huge(10 * 1024 * 1024, QLatin1Char('a'));
    // The break at index 5 leaves five letters before it, hence the previews "aaaaa…" and
    // "AAAAA…".
    huge[5] = QLatin1Char('\n');
    insert(huge, huge.toUpper());
    HistoryListModel model(loadedHistory());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data(HistoryListModel::InputLineRole).toString(), QStringLiteral("aaaaa…"));
    EXPECT_EQ(model.index(0).data(HistoryListModel::OutputLineRole).toString(), QStringLiteral("AAAAA…"));
    // Upper-casing this text keeps its length, so equal sizes show that the output role cuts
    // nothing.
    EXPECT_EQ(model.index(0).data(HistoryListModel::OutputTextRole).toString().size(), huge.size());
    // Blank lines running past the look-ahead still count as "more".
    EXPECT_EQ(HistoryListModel::firstLine(QStringLiteral("x\n") + QString(HistoryListModel::kMaxLookAhead + 10, u' ')),
              QStringLiteral("x…"));
}

TEST(HistoryListModelText, TimesAreShortForTodayAndCarryTheDateOtherwise) {
    const QDateTime now(QDate(2026, 3, 1), QTime(18, 0), Qt::LocalTime);
    // Against a fixed "now" of March 1, the same day gives only the time, another day of the same
    // year adds month and day, and another year adds the year too. February 28 is just the day
    // before, yet already carries its date. Text that is no time comes back unchanged.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"2026-03-01T14:05:09.123456", "14:05"},
        {"2026-03-01T09:00:00.000", "09:00"},
        {"2026-02-28T23:59:59.999", "Feb 28, 23:59"},
        {"2025-12-31T08:30:00.000", "Dec 31, 2025, 08:30"},
        {"not a time", "not a time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryListModel::timeText(QString::fromLatin1(c.stored), now), QString::fromUtf8(c.shown))
            << c.stored;
}

TEST(HistoryListModelText, FirstLinesAreShortAndCannotGarbleTheRow) {
    const QString longText(10'000, QLatin1Char('x'));
    const QString pair = QString::fromUtf8("😀");
    // Text whose cut would fall between the two halves of a surrogate pair.
    const QString straddling = QString(HistoryListModel::kMaxPreviewUnits - 1, QLatin1Char('a')) + pair;
    // Blank lines at the end do not count as more text, so "only line" gets no ellipsis. Tabs
    // become spaces, control characters become visible symbols, and the right-to-left override
    // U+202E becomes U+FFFD, as it could otherwise reorder the row. The NUL case passes its length
    // of 8, because fromUtf8 would otherwise stop at the NUL.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("one line"), QStringLiteral("one line")},
        {QStringLiteral("first\nsecond"), QStringLiteral("first…")},
        {QStringLiteral("only line\n\n  "), QStringLiteral("only line")},
        {QStringLiteral("crlf\r\nnext"), QStringLiteral("crlf…")},
        {QStringLiteral("\ttab"), QStringLiteral(" tab")},
        {QString::fromUtf8("nul\0here", 8), QString::fromUtf8("nul␀here")},
        {QString::fromUtf8("bell\x07"), QString::fromUtf8("bell␇")},
        {QString::fromUtf8("abc\u202Edef"), QString::fromUtf8("abc\uFFFDdef")},
        {longText, QString(HistoryListModel::kMaxPreviewUnits, QLatin1Char('x')) + QChar(0x2026)},
        {straddling, QString(HistoryListModel::kMaxPreviewUnits - 1, QLatin1Char('a')) + QChar(0x2026)},
        {QString(), QString()},
    };
    // Only the first 40 units go into the failure message, as one case is 10,000 long.
    for (const auto& c : cases)
        EXPECT_EQ(HistoryListModel::firstLine(c.text), c.shown) << c.text.left(40).toStdString();
}

} // namespace
