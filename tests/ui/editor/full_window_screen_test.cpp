// The full-window editor's views offscreen: the output pane's buttons and
// boxes, the run-statistics line, the navigator's list (model, pins, tools),
// statistics of long texts, and accessible names.

#include "support/fake_editor_collaborators.h"
#include "support/test_app_state.h"

#include "core/utils/text_stats.h"
#include "desktop/app_action_collection.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/editor/full_window_app_bar.h"
#include "ui/editor/full_window_controller.h"
#include "ui/editor/full_window_screen.h"
#include "ui/editor/navigator_delegate.h"
#include "ui/editor/navigator_list_model.h"
#include "ui/editor/navigator_panel.h"
#include "ui/editor/run_stats_line.h"
#include "ui/editor/text_input_pane.h"
#include "ui/editor/text_output_pane.h"
#include "ui/editor/text_stats_counter.h"
#include "ui/theme/theme_manager.h"
#include "ui/widgets/ai_badge.h"
#include "ui/widgets/streaming_text_view.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Shows the real editor screen over the same controller and recording fakes, and works it with
// mouse and key events as a user would. Results are read in two places: from the widgets for what
// is shown, and from the fakes and state notifiers for what was done. The output pane can lag
// behind its state, so tests call flush() before they look at it. Some tests skip the controller
// and give a single widget its values directly. The screen is torn down before the controller it
// displays.
class FullWindowScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_state = makeTestAppState(m_dir);
        m_theme = std::make_unique<ThemeManager>(m_state->appSettings(), [] { return false; });
        // Applied before the screen is built, so that its widgets are created and laid out under
        // the application's own theme.
        m_theme->applyToApplication();
        m_controller = std::make_unique<FullWindowController>(
            FullWindowController::Holders{m_state->filteredTransforms(), m_state->searchQuery(),
                                          m_state->expandedGroups(), m_state->pinnedTransforms(),
                                          m_state->selectedTransformId(), m_state->appSettings(), m_captured,
                                          m_state->appMode()},
            m_fakes);
        m_screen = std::make_unique<FullWindowScreen>(*m_controller, m_actions);
        m_screen->resize(1000, 700);
        m_screen->show();
        // Key events and shortcuts depend on the focus, which a widget only gets in the active
        // window. The exposure check is fatal, as visibility checks mean little on a window that
        // never appeared.
        QApplication::setActiveWindow(m_screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_screen.get()));
    }

    // The screen was built on the controller, so it goes first. Both go while the state, theme,
    // captured text and fakes still exist.
    void TearDown() override {
        m_screen.reset();
        m_controller.reset();
    }

    TextOutputPane& output() const { return *m_screen->outputPane(); }
    QListView& list() const { return *m_screen->navigator()->list(); }

    // Finds the first row with this id, or -1 if its group is folded or filtered out. With
    // "Pinned" open that is the row in the pinned group.
    int rowOf(const QString& id) const {
        const auto& rows = m_controller->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].transform && rows[i].transform->id == id)
                return i;
        return -1;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ThemeManager> m_theme;
    PaletteWorkingTextNotifier m_captured;
    FakeEditorCollaborators m_fakes;
    // A build that updates itself: the app bar offers "Check for Updates…".
    AppActionCollection m_actions{AppActionCollection::Options{true, false, false}};
    std::unique_ptr<FullWindowController> m_controller;
    std::unique_ptr<FullWindowScreen> m_screen;
};

TEST_F(FullWindowScreenTest, OutputPaneButtonsAndBoxFollowTheRunState) {
    // Has no elapsed time, so it stands for a run in progress. The finished case below derives its
    // value from this one with a fixed 1.5 s.
    const TransformRunStats running(ModelTier::standard, false, QStringLiteral("m1"), QDateTime::currentDateTime());
    struct Case {
        const char* what;
        // The initialisers below give the output, whether it is running, the error and the run
        // statistics, in that order.
        TextOutputPane::State state;
        bool useAsInput;
        bool copy;
        bool progress;
        const char* shown; // "hint", "text" or "error"
        QString hint;
    };
    const Case cases[] = {
        {"idle, nothing yet",
         {},
         false,
         false,
         false,
         "hint",
         QStringLiteral("Select a transform to see the result...")},
        {"running, nothing yet",
         {QString(), true, std::nullopt, running},
         false,
         false,
         true,
         "hint",
         QStringLiteral("Generating…")},
        {"streaming", {QStringLiteral("part"), true, std::nullopt, running}, false, true, true, "text", {}},
        {"finished",
         {QStringLiteral("done"), false, std::nullopt, running.finished(1500ms)},
         true,
         true,
         false,
         "text",
         {}},
        {"failed after partial output",
         {QStringLiteral("part"), false, QStringLiteral("Boom."), std::nullopt},
         false,
         false,
         false,
         "error",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        output().setState(c.state);
        // Makes the pane show the new state at once instead of waiting for its next update.
        output().flush();
        EXPECT_EQ(output().useAsInputButton()->isVisible(), c.useAsInput);
        EXPECT_EQ(output().copyButton()->isVisible(), c.copy);
        EXPECT_EQ(output().progress()->isVisible(), c.progress);
        const QString shown = QString::fromLatin1(c.shown);
        // Any word other than "hint" and "text" lands in the last branch, which dereferences the
        // error, so a case that ends up there must set one.
        if (shown == u"hint") {
            EXPECT_EQ(output().shownBody(), output().hintLabel());
            EXPECT_EQ(output().hintLabel()->text(), c.hint);
        } else if (shown == u"text") {
            EXPECT_EQ(output().shownBody(), output().resultView());
            EXPECT_EQ(output().resultView()->toPlainText(), c.state.output);
        } else {
            // The error wins over any partial output.
            EXPECT_EQ(output().shownBody(), output().errorLabel());
            EXPECT_EQ(output().errorLabel()->text(), *c.state.error);
            EXPECT_TRUE(output().resultView()->toPlainText().isEmpty());
        }
        // The line shows exactly when statistics are given: hidden when idle and in the failed
        // case, which passes none, and visible both while running and after finishing.
        EXPECT_EQ(output().runStatsLine()->isVisible(), c.state.runStats.has_value());
    }
}

TEST_F(FullWindowScreenTest, CopyShowsANoticeForOneSecondAndTheOutputStatistics) {
    m_screen->inputPane()->setText(QStringLiteral("one two"));
    // The first entry of the unfiltered list has to be a local transform. Nothing here emits
    // stream signals, yet Copy and Use as input, which needs a finished run, are both clicked
    // below.
    m_controller->applyTransform(m_state->filteredTransforms().value().first());
    output().flush();
    ASSERT_TRUE(output().copyButton()->isVisible());
    EXPECT_EQ(output().statsLabel()->text(), formatTextStats(m_controller->output()));
    QTest::mouseClick(output().copyButton(), Qt::LeftButton);
    EXPECT_EQ(m_fakes.clipboard, QStringList{m_controller->output()});
    EXPECT_TRUE(output().copiedNotice()->isVisible());
    EXPECT_EQ(output().copiedNotice()->text(), QStringLiteral("Copied to clipboard"));
    // The notice lasts about a second. The wait allows two, so a slow machine does not fail the
    // test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !output().copiedNotice()->isVisible(); }, 2000));

    QTest::mouseClick(output().useAsInputButton(), Qt::LeftButton);
    // Compared with the clipboard, because using the output as input has just emptied the output
    // itself.
    EXPECT_EQ(m_screen->inputPane()->text(), m_fakes.clipboard.first());
    // The caret ends up behind the last character, so typing continues after the inserted text.
    EXPECT_EQ(m_screen->inputPane()->editor()->textCursor().position(), m_fakes.clipboard.first().size());
}

TEST_F(FullWindowScreenTest, RunStatsLineTicksWhileRunningAndSpellsOutTheRun) {
    RunStatsLine line;
    // Starting 1234 ms in the past puts the clock at about 1.2 s, so the tooltip begins with "1."
    // as long as the check comes within roughly 760 ms.
    const QDateTime started = QDateTime::currentDateTime().addMSecs(-1234);
    const TransformRunStats live(ModelTier::light, true, QStringLiteral("gpt-x"), started);
    line.setStats(live);
    EXPECT_TRUE(line.isTicking());
    // Only the end is compared, since the time in front keeps changing while the line ticks.
    EXPECT_TRUE(line.text().endsWith(QStringLiteral(" · Light · gpt-x"))) << line.text().toStdString();
    EXPECT_TRUE(line.toolTip().startsWith(QStringLiteral("Running — 1."))) << line.toolTip().toStdString();
    const QString before = line.text();
    QTest::qWait(250);
    EXPECT_NE(line.text(), before) << "the live clock moves";

    line.setStats(live.finished(65432ms));
    EXPECT_FALSE(line.isTicking());
    // 65432 ms is one minute and 5.432 s. From a minute up the seconds are padded to two digits
    // and keep one decimal, hence "05.4".
    EXPECT_EQ(line.text(), QStringLiteral("1m 05.4s · Light · gpt-x"));
    EXPECT_EQ(line.toolTip(), QStringLiteral("Completed in 1m 05.4s (start of transform to end of streaming)\n"
                                             "Tier: Light (locked by the tier selector)\nModel: gpt-x"));

    // No model is given and the tier is not locked. The line leaves the model out, while the
    // tooltip says "none configured" and "auto". A time below one second is written in
    // milliseconds.
    const TransformRunStats unconfigured(ModelTier::advanced, false, std::nullopt, started, 532ms);
    line.setStats(unconfigured);
    EXPECT_EQ(line.text(), QStringLiteral("532ms · Advanced"));
    EXPECT_EQ(line.toolTip(), QStringLiteral("Completed in 532ms (start of transform to end of streaming)\n"
                                             "Tier: Advanced (auto)\nModel: none configured"));
    // Clearing the statistics must leave the clock stopped, or the line would go on updating for a
    // run that no longer exists.
    line.setStats(std::nullopt);
    EXPECT_FALSE(line.isTicking());
}

TEST_F(FullWindowScreenTest, TheRunClockKeepsTheRestOfTheLineStill) {
    RunStatsLine line;
    line.show();
    const QDateTime started = QDateTime::currentDateTime();
    int detailsAt = -1;
    // Same number of characters, figures of different widths in the proportional font.
    for (const auto elapsed : {1111ms, 4444ms, 7777ms, 8888ms}) {
        line.setStats(TransformRunStats(ModelTier::light, false, QStringLiteral("gpt-x"), started, elapsed));
        // Lets the layout settle after the text change; measured earlier, the label could still be
        // at its old position.
        QApplication::processEvents();
        const int x = line.detailsLabel()->mapTo(&line, QPoint(0, 0)).x();
        // The first time sets the reference position, and each later one must match it. The clock
        // reads 1.11s, 4.44s, 7.78s and 8.89s in turn.
        if (detailsAt < 0)
            detailsAt = x;
        EXPECT_EQ(x, detailsAt) << line.text().toStdString();
    }
    EXPECT_EQ(line.text(), QStringLiteral("8.89s · Light · gpt-x"));
}

TEST_F(FullWindowScreenTest, TooltipsComeAfterTheirOwnDelays) {
    RunStatsLine runStats;
    AiBadge badge(13, Qt::magenta);
    QWidget plain;
    // Read from a plain Fusion style rather than written as a number, so the last case checks that
    // other widgets keep the base style's delay.
    const int platformDelay = QProxyStyle(QStringLiteral("Fusion")).styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    const struct {
        const char* what;
        const QWidget* widget;
        int delayMs;
    } cases[] = {
        {"navigator tiles", m_screen->navigator()->list()->viewport(), 500},
        {"AI badge", &badge, 500},
        {"run statistics", &runStats, 400},
        {"anything else", &plain, platformDelay},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, c.widget), c.delayMs)
            << c.what;
}

TEST_F(FullWindowScreenTest, NavigatorModelPinSlotAndTools) {
    // Watches the model during the whole test and aborts on any broken model rule, so the pinning,
    // folding and searching below also check that row changes are announced properly.
    QAbstractItemModelTester tester(m_screen->navigator()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    m_state->expandedGroups().setExpanded({QStringLiteral("caseConversion")});
    m_state->pinnedTransforms().toggle(QStringLiteral("case.upper"));
    // Looked up after the group was opened and case.upper pinned, because both shift the rows.
    // Despite its name the variable holds the row of case.snake.
    const int upper = rowOf(QStringLiteral("case.snake"));
    ASSERT_GE(upper, 0);
    const QModelIndex index = m_screen->navigator()->model()->index(upper);
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), QStringLiteral("snake_case"));
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), index.data(NavigatorListModel::DescriptionRole).toString());
    EXPECT_EQ(NavigatorDelegate::pinToolTip(true), QStringLiteral("Unpin"));
    EXPECT_EQ(NavigatorDelegate::pinToolTip(false), QStringLiteral("Pin"));

    // A click on the pin slot pins without applying; a click elsewhere applies.
    m_screen->inputPane()->setText(QStringLiteral("a b"));
    list().scrollTo(index);
    const QRect rect = list().visualRect(index);
    // The slot's position comes from the delegate itself, so the click follows if the layout of a
    // row changes.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, NavigatorDelegate::pinSlot(rect).center());
    EXPECT_TRUE(m_state->pinnedTransforms().contains(QStringLiteral("case.snake")));
    EXPECT_TRUE(m_fakes.runs.isEmpty());
    // Pinning changed the list, and a plain QModelIndex does not follow such changes, so the row
    // is looked up again. "Pinned" is folded, so this is still the row in the case group.
    const QModelIndex again = m_screen->navigator()->model()->index(rowOf(QStringLiteral("case.snake")));
    list().scrollTo(again);
    // Aims 60 pixels left of the row's centre, to land on the row but outside the pin slot.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(again).center() - QPoint(60, 0));
    ASSERT_EQ(m_fakes.runs.size(), 1);
    EXPECT_EQ(m_fakes.lastRun()->definition.id, QStringLiteral("case.snake"));

    // A header click folds its group and applies nothing.
    const QModelIndex header = m_screen->navigator()->model()->index(0);
    ASSERT_TRUE(header.data(NavigatorListModel::IsHeaderRole).toBool());
    // Read before the click: afterwards the index may no longer describe the row, and the check
    // needs the old state to see that it flipped.
    const bool wasOpen = header.data(NavigatorListModel::IsExpandedRole).toBool();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(header).center());
    EXPECT_NE(m_state->expandedGroups().contains(QStringLiteral("pinned")), wasOpen);
    EXPECT_EQ(m_fakes.runs.size(), 1);

    // The tools are for the grouped list only; no hits say so.
    EXPECT_TRUE(m_screen->navigator()->expandAllButton()->isVisible());
    QTest::keyClicks(m_screen->navigator()->searchField(), QStringLiteral("snake"));
    EXPECT_FALSE(m_screen->navigator()->expandAllButton()->isVisible());
    EXPECT_FALSE(m_screen->navigator()->collapseAllButton()->isVisible());
    // The keys are added to what is already there, so the query becomes "snakezzzz", which matches
    // nothing.
    QTest::keyClicks(m_screen->navigator()->searchField(), QStringLiteral("zzzz"));
    EXPECT_TRUE(m_screen->navigator()->emptyLabel()->isVisible());
    EXPECT_EQ(m_screen->navigator()->emptyLabel()->text(), QStringLiteral("No matching transforms"));
}

TEST_F(FullWindowScreenTest, TypingInTheSearchFieldAndEnterAppliesTheFirstHit) {
    m_screen->inputPane()->setText(QStringLiteral("Hello World"));
    QLineEdit* search = m_screen->navigator()->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("lowercase"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(m_fakes.runs.size(), 1);
    output().flush();
    // The expected text comes from the transform that was actually run, so the test shows that the
    // pane displays that result without repeating how the transform works.
    EXPECT_EQ(output().resultView()->toPlainText(),
              m_fakes.lastRun()->definition.apply(QStringLiteral("Hello World")).text);
    // Applying a hit keeps the query, so the user can go on to another hit of the same search.
    EXPECT_EQ(search->text(), QStringLiteral("lowercase"));
}

TEST_F(FullWindowScreenTest, LongTextsAreCountedOffTheKeystrokeWithTheSameResult) {
    TextStatsCounter counter;
    QString big;
    // Each round adds 14 characters, so the text has 420,000. The tabs, spaces and line breaks
    // give the word and line counts something to do.
    for (int i = 0; i < 30000; ++i)
        big += QStringLiteral("word\tand line\n");
    ASSERT_GT(big.size(), TextStatsCounter::kInlineLimit);
    QSignalSpy changed(&counter, &TextStatsCounter::statsChanged);
    // The counter gets the length and a way to fetch the text. The length alone decides whether to
    // count at once or later, so a long text need not be copied on the keystroke.
    counter.textChanged(big.size(), [big] { return big; });
    EXPECT_TRUE(counter.isPending());
    EXPECT_EQ(changed.count(), 0) << "a long text is not counted on the keystroke";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !counter.isPending(); }, 20000));
    EXPECT_EQ(counter.stats(), formatTextStats(big));

    // A newer short text wins over a long count still under way.
    counter.textChanged(big.size(), [big] { return big + big; });
    counter.textChanged(3, [] { return QStringLiteral("a b"); });
    // No waiting here: a text below the limit is counted within the call. "a b" has three
    // characters, two words and one line.
    EXPECT_EQ(counter.stats(), QStringLiteral("3 chars · 2 words · 1 lines"));
    // Three pauses give the dropped count time to start, so a late result would show up in the
    // check below.
    QTest::qWait(TextStatsCounter::kPauseMs * 3);
    EXPECT_EQ(counter.stats(), QStringLiteral("3 chars · 2 words · 1 lines"));

    // Hostile text in the input pane: NULs and control characters are kept.
    const QString hostile = QString::fromUtf16(u"a\0b\u0007c\u202Ed", 7);
    m_screen->inputPane()->setText(hostile);
    EXPECT_EQ(m_screen->inputPane()->text().size(), hostile.size());
}

TEST_F(FullWindowScreenTest, AChosenHistoryRecordReplacesTheTypedInputUndoably) {
    QPlainTextEdit* input = m_screen->inputPane()->editor();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("my own draft"));
    // The record has to go in as an edit. QPlainTextEdit::setPlainText would wipe the undo
    // history, and the draft could not be brought back.
    m_controller->loadRecord(QStringLiteral("stored input"), QStringLiteral("STORED OUTPUT"));
    EXPECT_EQ(m_screen->inputPane()->text(), QStringLiteral("stored input"));

    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    // One undo brings back the whole draft, so the replacement is a single step and not a deletion
    // followed by an insertion.
    EXPECT_EQ(m_screen->inputPane()->text(), QStringLiteral("my own draft"));
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_screen->inputPane()->text(), QStringLiteral("stored input"));
}

TEST_F(FullWindowScreenTest, MoreMenuAndEveryReachableControlHasAnAccessibleName) {
    QStringList values;
    QStringList texts;
    for (QAction* action : m_screen->appBar()->moreMenu()->actions()) {
        values.append(action->data().toString());
        texts.append(action->text());
    }
    EXPECT_EQ(values, (QStringList{"welcome", "docs", "updates", "about"}));
    EXPECT_EQ(texts,
              (QStringList{"Welcome to Tandry Text", "Documentation", "Check for Updates…", "About Tandry Text"}));
    // Listens to the shared collection, where the menu, the button and the shortcuts meet, so one
    // list shows what was triggered and in which order.
    QSignalSpy chosen(&m_actions, &AppActionCollection::commandTriggered);
    m_screen->appBar()->moreMenu()->actions().first()->trigger();
    QTest::mouseClick(m_screen->appBar()->settingsButton(), Qt::LeftButton);
    // The shared actions' shortcuts work while the editor is on screen.
    QTest::keyClick(m_screen->inputPane(), Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(m_screen->inputPane(), Qt::Key_F1);
    QList<AppCommand> commands;
    for (const QList<QVariant>& arguments : chosen)
        commands.append(arguments.first().value<AppCommand>());
    // Preferences appears twice, once from the settings button and once from Ctrl+comma. The menu
    // entry comes before both, and F1 gives the documentation.
    EXPECT_EQ(commands, (QList<AppCommand>{AppCommand::welcome, AppCommand::preferences, AppCommand::preferences,
                                           AppCommand::documentation}));

    // Without self-updates the menu has no update entry.
    AppActionCollection packagedActions({});
    FullWindowAppBar packaged(packagedActions);
    QStringList packagedValues;
    for (QAction* action : packaged.moreMenu()->actions())
        packagedValues.append(action->data().toString());
    EXPECT_EQ(packagedValues, (QStringList{"welcome", "docs", "about"}));

    for (QWidget* widget : m_screen->findChildren<QWidget*>()) {
        // Buttons count even if they take no focus, because they can still be clicked and a screen
        // reader has to announce them.
        const bool reachable = widget->isVisible() && (widget->focusPolicy() != Qt::NoFocus ||
                                                       qobject_cast<QAbstractButton*>(widget) != nullptr);
        // Scroll bars and the viewports of scroll areas are created by Qt itself and are left out;
        // the name belongs on the view around them.
        if (reachable && !qobject_cast<QScrollBar*>(widget) && widget->objectName() != u"qt_scrollarea_viewport") {
            EXPECT_FALSE(widget->accessibleName().isEmpty())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
    }
}

} // namespace
