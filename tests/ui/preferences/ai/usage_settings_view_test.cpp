// The usage page on a real SQLite file: periods, totals and breakdowns as
// shown, and the reset that only a confirmation carries out.

#include "ai_settings_fixture.h"
#include "support/await_task.h"

#include "ai/usage/usage_recorder.h"
#include "ui/preferences/ai/usage_settings_view.h"
#include "ui/preferences/ai/usage_summary_controller.h"
#include "ui/preferences/ai/usage_summary_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// Drives the usage page as a user would and checks both what it shows and what the recorder holds.
// A test first stores events through the recorder and then opens the page, whose controller loads
// them asynchronously, so labels are read only after loading has ended. Page and events share the
// fixture's clock, which makes the age of an event exact to the second. A reset takes two steps:
// the click opens a dialog, and a helper then finds and answers it.
class UsageSettingsViewTest : public AiSettingsFixture {
protected:
    // Stores one event that is secondsAgo old and waits for the write, so that a page opened next
    // can load it. A failing ASSERT leaves only this helper; the calling test carries on.
    void record(qint64 secondsAgo, const char* model, qint64 in, qint64 out, double cost, const char* task) {
        const UsageEvent event(m_clock->nowUtc().addSecs(-secondsAgo), AiProvider::openai, QString::fromLatin1(model),
                               in, out, cost, QString::fromLatin1(task));
        ASSERT_TRUE(awaitTask(m_state->usageRecorder().record(event)));
    }

    // Returns the page after its first load, since reading sooner could catch a half-finished
    // state. ASSERT needs a function returning void, so a timeout is reported with EXPECT and the
    // page is returned even then.
    std::unique_ptr<UsageSettingsView> openPage() {
        auto page = std::make_unique<UsageSettingsView>(m_state->usageRecorder(), *m_clock);
        page->resize(560, 480);
        page->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->controller().isLoading(); }, 10000));
        return page;
    }

    // Answers the confirmation that the reset opens.
    static void answerConfirmation(bool confirm) {
        // The reset click has to return while the dialog is still open, or this polling would
        // never start. The visibility check passes over a dialog that is closed but not yet
        // deleted, which matters when one test opens the reset twice.
        QDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QStringLiteral("resetUsageDialog") && w->isVisible())
                        dialog = qobject_cast<QDialog*>(w);
                return dialog != nullptr;
            },
            5000));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Reset usage stats?"));
        auto* button = dialog->findChild<QPushButton*>(confirm ? QStringLiteral("resetUsageConfirm")
                                                               : QStringLiteral("resetUsageCancel"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(UsageSettingsViewTest, EmptyDatabaseShowsTheEmptyState) {
    auto page = openPage();
    EXPECT_EQ(page->summary()->shownPart(), QStringLiteral("empty"));
    EXPECT_EQ(page->summary()->emptyLabel()->text(), QStringLiteral("No API usage recorded yet."));
    // A new page starts on the All period, so the empty state above means no events at all, not
    // merely none in a short window.
    EXPECT_TRUE(page->summary()->periodChip(UsagePeriod::all)->isChecked());
}

TEST_F(UsageSettingsViewTest, TotalsAndBreakdownsAreFormattedAndSortedByCost) {
    // The sums land on formatting steps: input 600 + 400 + 999,000 = 1,000,000 shows as 1.0M,
    // output 200 + 300 + 1,000 = 1,500 as 1.5K, and cost 0.003 + 0.006 + 0.2 = 0.209 as $0.21.
    // Small costs keep four decimals: ai.rewrite adds up to 0.009 and shows $0.0090.
    record(60, "gpt-4.1-mini", 600, 200, 0.003, "ai.rewrite");
    record(120, "gpt-4.1", 400, 300, 0.006, "ai.rewrite");
    record(180, "gpt-4.1", 999'000, 1'000, 0.2, "ai.summarize");
    auto page = openPage();
    UsageSummaryWidget& w = *page->summary();
    ASSERT_EQ(w.shownPart(), QStringLiteral("summary"));
    EXPECT_EQ(w.valueFor(QStringLiteral("Total"), QStringLiteral("Cost")), QStringLiteral("$0.21"));
    EXPECT_EQ(w.valueFor(QStringLiteral("Total"), QStringLiteral("Input tokens")), QStringLiteral("1.0M"));
    EXPECT_EQ(w.valueFor(QStringLiteral("Total"), QStringLiteral("Output tokens")), QStringLiteral("1.5K"));
    // One task row for two models; two model rows.
    EXPECT_EQ(w.valueFor(QStringLiteral("By Task"), QStringLiteral("ai.rewrite")),
              QStringLiteral("$0.0090  (1.0K in / 500 out)"));
    EXPECT_EQ(w.valueFor(QStringLiteral("By Model"), QStringLiteral("gpt-4.1")),
              QStringLiteral("$0.21  (999.4K in / 1.3K out)"));
    EXPECT_EQ(w.valueFor(QStringLiteral("By Model"), QStringLiteral("gpt-4.1-mini")),
              QStringLiteral("$0.0030  (600 in / 200 out)"));
    const UsageSummary& summary = page->controller().summary();
    // The size must hold before the list is indexed. ai.summarize leads with 0.2 against 0.009,
    // although its event is the oldest.
    ASSERT_EQ(summary.byTask.size(), 2);
    EXPECT_EQ(summary.byTask[0].label, QStringLiteral("ai.summarize")); // highest cost first
}

TEST_F(UsageSettingsViewTest, PeriodChipsCountOnlyTheirWindowIncludingItsExactEdge) {
    // Each input count is double the one before, so every mix of events has its own sum and a
    // wrong total tells which event slipped in or out. The windows nest: 10, then 10 + 20 = 30,
    // then 30 + 40 = 70, then 70 + 80 = 150.
    record(86'400, "m-edge", 10, 0, 0.01, "t");     // exactly 24 hours old: inside "24h"
    record(86'401, "m-day", 20, 0, 0.02, "t");      // just outside "24h"
    record(8 * 86'400, "m-week", 40, 0, 0.04, "t"); // outside "7d", inside "30d"
    record(40 * 86'400, "m-old", 80, 0, 0.08, "t"); // only in "All"
    auto page = openPage();
    UsageSummaryWidget& w = *page->summary();
    struct Case {
        UsagePeriod period;
        QString inputTotal;
    };
    const QList<Case> cases = {{UsagePeriod::twentyFourHours, QStringLiteral("10")},
                               {UsagePeriod::sevenDays, QStringLiteral("30")},
                               {UsagePeriod::thirtyDays, QStringLiteral("70")},
                               {UsagePeriod::all, QStringLiteral("150")}};
    for (const Case& c : cases) {
        QTest::mouseClick(w.periodChip(c.period), Qt::LeftButton);
        // qWaitFor tests its condition at once, so the check relies on the click having already
        // marked the controller as loading; otherwise the total of the previous period would be
        // read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->controller().isLoading(); }, 10000));
        EXPECT_TRUE(w.periodChip(c.period)->isChecked());
        EXPECT_EQ(w.valueFor(QStringLiteral("Total"), QStringLiteral("Input tokens")), c.inputTotal)
            << usagePeriodLabel(c.period).toStdString();
    }
}

TEST_F(UsageSettingsViewTest, ResetDeletesOnlyAfterConfirmation) {
    record(10, "gpt-4.1", 100, 50, 0.001, "ai.rewrite");
    auto page = openPage();
    UsageSummaryWidget& w = *page->summary();
    ASSERT_EQ(w.shownPart(), QStringLiteral("summary"));

    QTest::mouseClick(w.resetButton(), Qt::LeftButton);
    answerConfirmation(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->controller().isLoading() && w.resetButton()->isEnabled(); }));
    // Keeps the event loop running a little longer, so that a delete started despite the cancel
    // has time to show up.
    QTest::qWait(50);
    EXPECT_EQ(w.shownPart(), QStringLiteral("summary"));
    // Asks the recorder itself, because a page that merely failed to refresh would still show the
    // summary after a delete.
    EXPECT_EQ(awaitTask(m_state->usageRecorder().query(std::nullopt)).value().size(), 1);

    QTest::mouseClick(w.resetButton(), Qt::LeftButton);
    answerConfirmation(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.shownPart() == QStringLiteral("empty"); }, 10000));
    EXPECT_TRUE(awaitTask(m_state->usageRecorder().query(std::nullopt)).value().isEmpty());
}

TEST_F(UsageSettingsViewTest, AFailedResetIsShownAndTheUsageStays) {
    record(10, "gpt-4.1", 100, 50, 0.001, "ai.rewrite");
    auto page = openPage();
    UsageSummaryWidget& w = *page->summary();
    ASSERT_EQ(w.shownPart(), QStringLiteral("summary"));
    // Hidden before the reset, so its later appearance must come from the failed delete.
    EXPECT_FALSE(w.resetErrorLabel()->isVisible());
    // The usage table is renamed away behind the program's back: the delete fails for real.
    {
        // A connection name of its own keeps this handle apart from Qt's default connection. The
        // inner scope destroys the database handle and the query before removeDatabase, which
        // warns about a connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("data/tandry_text.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery rename(db);
        // Also guards the path above: SQLite would create a missing file, but the rename then
        // fails for want of the table.
        ASSERT_TRUE(rename.exec(QStringLiteral("ALTER TABLE usage_events RENAME TO usage_kept")))
            << rename.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));

    QTest::mouseClick(w.resetButton(), Qt::LeftButton);
    answerConfirmation(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.resetErrorLabel()->isVisible(); }, 10000));
    // Only the fixed start is compared; the rest carries the cause of the failure, which is
    // printed if the check fails.
    EXPECT_TRUE(w.resetErrorLabel()->text().startsWith(QStringLiteral("Usage stats could not be reset: ")))
        << w.resetErrorLabel()->text().toStdString();
    EXPECT_TRUE(page->controller().resetError().has_value());
}

} // namespace
