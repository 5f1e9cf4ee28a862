// The full-window editor's controller over recording fakes: the navigator's
// rows and key map, runs with their statistics and history, feeding the
// output back, and the hand-over from the palette. No display is needed.

#include "support/fake_editor_collaborators.h"
#include "support/test_app_state.h"

#include "core/models/app_settings.h"
#include "core/models/transform_category.h"
#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/editor/full_window_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the controller against real state notifiers and a recording fake for runs, prompts,
// clipboard and history, so a test can act through keys, clicks or state changes and then read
// back rows, cursor, output and what the fakes noted. The string m_input plays the input pane: the
// controller reads it through the source callback and writes to it through inputReplaced.
// Transforms that work locally finish inside the call, while AI runs stay open until the test
// emits the stream's signals itself. Row indexes are positions in the current list, so they go
// stale when a pin, fold or search changes it.
class FullWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The release origin is a loopback URL, so whatever uses it stays on this machine.
        m_state = makeTestAppState(m_dir, {.releaseOrigin = QStringLiteral("http://127.0.0.1:9")});
        m_controller = std::make_unique<FullWindowController>(
            FullWindowController::Holders{m_state->filteredTransforms(), m_state->searchQuery(),
                                          m_state->expandedGroups(), m_state->pinnedTransforms(),
                                          m_state->selectedTransformId(), m_state->appSettings(), m_captured,
                                          m_state->appMode()},
            m_fakes);
        // Together with the connection below this closes the loop: text the controller hands back
        // becomes the input of the next run, as it would in the real pane.
        m_controller->setInputSource([this] { return m_input; });
        QObject::connect(m_controller.get(), &FullWindowController::inputReplaced,
                         [this](const QString& text) { m_input = text; });
    }

    const QList<NavRow>& rows() const { return m_controller->rows(); }

    // Returns the first match. With the "Pinned" group unfolded a pinned transform has two rows,
    // and this finds the one under "Pinned". It gives -1 when the transform's group is folded or
    // the search leaves it out.
    int rowOf(const QString& id) const {
        for (int i = 0; i < rows().size(); ++i)
            if (rows()[i].transform && rows()[i].transform->id == id)
                return i;
        return -1;
    }
    // Gives -1 while searching, because the flat list has no headers. Callers that index rows()
    // with the result need the group to be listed.
    int headerRow(const QString& key) const {
        for (int i = 0; i < rows().size(); ++i)
            if (rows()[i].isHeader() && rows()[i].groupKey == key)
                return i;
        return -1;
    }
    // Walks one step at a time through moveCursor, in whichever direction is needed. The row must
    // exist, since each loop ends only when the cursor gets there. The final assertion leaves only
    // this helper, not the calling test.
    void cursorTo(int row) {
        while (m_controller->cursor() < row)
            m_controller->moveCursor(+1);
        while (m_controller->cursor() > row)
            m_controller->moveCursor(-1);
        ASSERT_EQ(m_controller->cursor(), row);
    }
    // Sends a fresh key press, not a repeat. True means the controller consumed the key, even if
    // nothing moved; false leaves it to the focused widget.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return m_controller->handleListKey(key, modifiers);
    }
    // Looks through the whole catalogue, not the filtered list, so a current search does not
    // matter. ASSERT macros need a void function, so an unknown id is reported with ADD_FAILURE
    // and an empty definition is returned.
    TransformDefinition transform(const QString& id) const {
        for (const TransformDefinition& definition : m_state->allTransforms().value())
            if (definition.id == id)
                return definition;
        ADD_FAILURE() << "no transform " << id.toStdString();
        return {};
    }
    void setVimMode(bool on) { m_state->appSettings().setVimModeEnabled(on); }

    // Members are destroyed in reverse order: the controller goes before the fakes, the captured
    // text and the state it was built on, and the directory outlives the state.
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    // The palette's working text, owned here so that the hand-over test can fill it before the
    // switch and see when it is cleared.
    PaletteWorkingTextNotifier m_captured;
    FakeEditorCollaborators m_fakes;
    std::unique_ptr<FullWindowController> m_controller;
    QString m_input;
};

TEST_F(FullWindowControllerTest, RowsWithTwoPinsAndOneExpandedGroup) {
    m_state->pinnedTransforms().toggle(QStringLiteral("case.snake"));
    m_state->pinnedTransforms().toggle(QStringLiteral("tone.formal"));
    m_state->expandedGroups().setExpanded({QStringLiteral("caseConversion")});

    QStringList shape;
    // Flattens the rows into strings so that one comparison covers order, counts and folding. A
    // header becomes "[key:count]" with a "+" when it is open, and a transform becomes its id: two
    // pins in a folded group give "[pinned:2]".
    for (const NavRow& row : rows())
        shape.append(row.isHeader()
                         ? QStringLiteral("[%1:%2%3]").arg(row.groupKey).arg(row.count).arg(row.isExpanded ? "+" : "")
                         : row.transform->id);
    QStringList expected{QStringLiteral("[pinned:2]")};
    // Counts come from the catalogue rather than from fixed numbers, so adding a transform does
    // not break the test. The comparison adds 1 or 0.
    int caseCount = 0;
    for (const TransformDefinition& definition : m_state->allTransforms().value())
        caseCount += definition.category == TransformCategory::caseConversion;
    expected.append(QStringLiteral("[caseConversion:%1+]").arg(caseCount));
    // The open group lists its transforms in catalogue order, and case.snake stays among them
    // although it is pinned.
    for (const TransformDefinition& definition : m_state->allTransforms().value())
        if (definition.category == TransformCategory::caseConversion)
            expected.append(definition.id);
    // The other groups follow folded, in the order of kAllTransformCategories. A category without
    // transforms gets no header at all.
    for (TransformCategory category : kAllTransformCategories) {
        if (category == TransformCategory::caseConversion)
            continue;
        int count = 0;
        for (const TransformDefinition& definition : m_state->allTransforms().value())
            count += definition.category == category;
        if (count > 0)
            expected.append(QStringLiteral("[%1:%2]").arg(transformCategoryKey(category)).arg(count));
    }
    EXPECT_EQ(shape, expected);
    EXPECT_TRUE(rows()[0].isPinnedGroup);
    EXPECT_EQ(rows()[0].label, QStringLiteral("Pinned"));
    EXPECT_TRUE(rows()[headerRow(QStringLiteral("toneStyle"))].isAi);
    EXPECT_FALSE(rows()[headerRow(QStringLiteral("caseConversion"))].isAi);

    // Unfolding "Pinned" lists the pins there too, in catalogue order.
    m_state->expandedGroups().toggle(QStringLiteral("pinned"));
    // The two pins now take rows 1 and 2, so the next group's header has moved from row 1 to row
    // 3.
    EXPECT_EQ(rows()[1].transform->id, QStringLiteral("case.snake"));
    EXPECT_EQ(rows()[2].transform->id, QStringLiteral("tone.formal"));
    EXPECT_TRUE(rows()[3].isHeader());
}

TEST_F(FullWindowControllerTest, SearchingListsFlatInRankingOrder) {
    // A group is left open on purpose, to show that folding has no influence on the search list.
    m_state->expandedGroups().setExpanded({QStringLiteral("caseConversion")});
    m_controller->onSearchEdited(QStringLiteral("case"));
    ASSERT_FALSE(rows().isEmpty());
    const QList<TransformDefinition>& ranked = m_state->filteredTransforms().value();
    // Equal sizes rule out both headers and a second row for any hit. This must hold before the
    // loop below indexes ranked with the same i.
    ASSERT_EQ(rows().size(), ranked.size());
    for (int i = 0; i < rows().size(); ++i) {
        // A fatal check, because a header has no transform to dereference on the next line.
        ASSERT_FALSE(rows()[i].isHeader());
        EXPECT_EQ(rows()[i].transform->id, ranked[i].id);
    }
    EXPECT_TRUE(m_controller->isSearching());
    // Left has no header to go to while searching.
    cursorTo(2);
    m_controller->collapseAtCursor();
    EXPECT_EQ(m_controller->cursor(), 2);
}

TEST_F(FullWindowControllerTest, RightAndLeftOnHeadersAndRows) {
    m_state->expandedGroups().setExpanded({QStringLiteral("caseConversion")});
    // Taken once and used for all cases: folding this group only adds or removes rows below its
    // header, so the index stays right.
    const int caseHeader = headerRow(QStringLiteral("caseConversion"));
    const int firstCase = caseHeader + 1;
    // The first flag says that the navigator has the focus, the second that it is the search field
    // within it. Here the list itself has it.
    m_controller->setFocusState(true, false);

    struct Case {
        const char* what;
        int startRow;
        int key;
        int cursorAfter;
        bool caseExpandedAfter;
    };
    // The cases run in this order on shared state. The fourth folds the group, the fifth relies on
    // it being folded and the last opens it again. The start rows reach firstCase + 2, so the
    // group needs at least three transforms, and it must be open for the first three cases.
    const Case cases[] = {
        {"Right on an expanded header steps into its first transform", caseHeader, Qt::Key_Right, firstCase, true},
        {"Right on a transform row does nothing", firstCase + 1, Qt::Key_Right, firstCase + 1, true},
        {"Left on a transform row jumps to its header, still open", firstCase + 2, Qt::Key_Left, caseHeader, true},
        {"Left on an expanded header folds it", caseHeader, Qt::Key_Left, caseHeader, false},
        {"Left on a folded header does nothing", caseHeader, Qt::Key_Left, caseHeader, false},
        {"Right on a folded header unfolds it, cursor stays", caseHeader, Qt::Key_Right, caseHeader, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cursorTo(c.startRow);
        // Consumed even where nothing happens, so a Left or Right without effect does not fall
        // through to the list widget.
        EXPECT_TRUE(press(c.key));
        EXPECT_EQ(m_controller->cursor(), c.cursorAfter);
        EXPECT_EQ(m_state->expandedGroups().contains(QStringLiteral("caseConversion")), c.caseExpandedAfter);
    }
    // In the search field Left and Right keep their text-editing meaning.
    m_controller->setFocusState(true, true);
    EXPECT_FALSE(press(Qt::Key_Left));
    EXPECT_FALSE(press(Qt::Key_Right));
}

TEST_F(FullWindowControllerTest, EnterInTheSearchFieldAppliesTheRowUnderTheCursor) {
    m_input = QStringLiteral("hello world");
    m_controller->setFocusState(true, true);
    m_controller->onSearchEdited(QStringLiteral("uppercase"));
    // Editing the query leaves the cursor on the first hit, which is why Enter needs no arrow key
    // before it.
    ASSERT_EQ(m_controller->cursor(), 0);
    const QString id = rows()[0].transform->id;
    // Created after the search was typed, so it counts only the focus request made by Enter.
    QSignalSpy focusList(m_controller.get(), &FullWindowController::focusListRequested);
    EXPECT_TRUE(press(Qt::Key_Return));
    ASSERT_NE(m_fakes.lastRun(), nullptr);
    EXPECT_EQ(m_fakes.lastRun()->definition.id, id);
    EXPECT_EQ(m_fakes.lastRun()->text, QStringLiteral("hello world"));
    // No waiting is needed: a local transform has its output ready when the key press returns.
    EXPECT_EQ(m_controller->output(), QStringLiteral("HELLO WORLD"));
    EXPECT_EQ(m_state->selectedTransformId().value(), id);
    EXPECT_EQ(focusList.count(), 1);
    // Down from the search field moves the cursor too.
    EXPECT_TRUE(press(Qt::Key_Down));
}

TEST_F(FullWindowControllerTest, AHeldKeyActsOnce) {
    m_input = QStringLiteral("hello world");
    m_controller->setFocusState(true, false);
    m_controller->onSearchEdited(QStringLiteral("case"));
    ASSERT_GE(rows().size(), 3);
    EXPECT_TRUE(press(Qt::Key_Return));
    // The baseline for the repeats. It is fatal because the later counts mean nothing if the first
    // press did not start exactly one run.
    ASSERT_EQ(m_fakes.runs.size(), 1);
    // Holding Enter: the repeats are swallowed, no second run, no second history row.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(m_controller->handleListKey(Qt::Key_Return, Qt::NoModifier, true));
    EXPECT_EQ(m_fakes.runs.size(), 1);
    EXPECT_EQ(m_fakes.history.size(), 1);

    // Holding Down moves one row, not one per repeat.
    const int before = m_controller->cursor();
    EXPECT_TRUE(press(Qt::Key_Down));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(m_controller->handleListKey(Qt::Key_Down, Qt::NoModifier, true));
    EXPECT_EQ(m_controller->cursor(), before + 1);

    // Keys the navigator does not map keep their meaning in the search field.
    m_controller->setFocusState(true, true);
    // Swallowing applies to the navigator's own keys only. A held Right in the search field must
    // still reach the field, or its caret would stop after one step.
    EXPECT_FALSE(m_controller->handleListKey(Qt::Key_Right, Qt::NoModifier, true));
}

TEST_F(FullWindowControllerTest, HighlightFollowsTheCursorWithFocusElseTheLastAppliedTransform) {
    m_input = QStringLiteral("abc");
    m_controller->onSearchEdited(QStringLiteral("case"));
    ASSERT_GE(rows().size(), 2);
    m_controller->setFocusState(true, false);
    // Applies row 0. Moving the cursor to row 1 afterwards makes the cursor row and the applied
    // row differ, so the two sources of the highlight can be told apart.
    press(Qt::Key_Return);
    const QString applied = rows()[0].transform->id;
    m_controller->moveCursor(+1);
    ASSERT_NE(m_controller->cursor(), 0);
    EXPECT_EQ(m_controller->highlightedTransform()->id, rows()[1].transform->id);
    EXPECT_TRUE(m_controller->isRowHighlighted(1));
    EXPECT_FALSE(m_controller->isRowHighlighted(0));

    m_controller->setFocusState(false, false); // the input pane has the focus
    // Without focus the cursor stays on row 1, but the highlight goes back to the transform whose
    // output is shown.
    EXPECT_EQ(m_controller->highlightedTransform()->id, applied);
    EXPECT_TRUE(m_controller->isRowHighlighted(0));
    EXPECT_FALSE(m_controller->isRowHighlighted(1));
}

TEST_F(FullWindowControllerTest, EscapeAndVimKeys) {
    m_state->expandedGroups().setExpanded({QStringLiteral("caseConversion")});
    m_controller->setFocusState(true, false);
    // Without vim mode Escape is not the navigator's, and letters are not keys.
    EXPECT_FALSE(press(Qt::Key_Escape));
    EXPECT_FALSE(press(Qt::Key_J));

    setVimMode(true);
    QSignalSpy focusSearch(m_controller.get(), &FullWindowController::focusSearchRequested);
    QSignalSpy focusList(m_controller.get(), &FullWindowController::focusListRequested);
    EXPECT_TRUE(press(Qt::Key_J));
    EXPECT_TRUE(press(Qt::Key_J));
    // Two steps down from row 0 reach row 2, and the K below brings the cursor back to row 1, a
    // transform row, which H needs in order to have a header to jump to.
    EXPECT_EQ(m_controller->cursor(), 2);
    EXPECT_TRUE(press(Qt::Key_K));
    EXPECT_EQ(m_controller->cursor(), 1);
    EXPECT_TRUE(press(Qt::Key_H)); // to the header of the row
    EXPECT_EQ(m_controller->cursor(), headerRow(QStringLiteral("caseConversion")));
    EXPECT_FALSE(press(Qt::Key_J, Qt::ShiftModifier)); // not plain
    EXPECT_TRUE(press(Qt::Key_I));
    EXPECT_EQ(focusSearch.count(), 1);

    // In the search field letters type; Escape leaves the field, then clears
    // the query, then is still swallowed.
    m_controller->setFocusState(true, true);
    EXPECT_FALSE(press(Qt::Key_J));
    m_controller->onSearchEdited(QStringLiteral("snake"));
    EXPECT_TRUE(press(Qt::Key_Escape));
    // The controller only asks for the focus to move. The query is still "snake" here, and the
    // test reports the new focus itself on the next line before pressing Escape again.
    EXPECT_EQ(focusList.count(), 1);
    m_controller->setFocusState(true, false);
    // Created after the query was typed, so its single entry is the signal that tells the field to
    // empty itself.
    QSignalSpy searchText(m_controller.get(), &FullWindowController::searchTextChanged);
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(m_state->searchQuery().value(), QString());
    ASSERT_EQ(searchText.count(), 1);
    EXPECT_EQ(searchText.first().first().toString(), QString());
    // With nothing left to clear the key is still consumed, so a further Escape in vim mode does
    // not reach anything behind the navigator.
    EXPECT_TRUE(press(Qt::Key_Escape));
}

TEST_F(FullWindowControllerTest, CollapseAllKeepsTheCursorIndexClampedAndExpandAllOpensEveryGroup) {
    m_state->pinnedTransforms().toggle(QStringLiteral("case.snake"));
    m_controller->expandAllGroups();
    QStringList keys = m_state->expandedGroups().value();
    EXPECT_TRUE(keys.contains(QStringLiteral("pinned")));
    for (TransformCategory category :
         {TransformCategory::caseConversion, TransformCategory::toneStyle, TransformCategory::translation})
        EXPECT_TRUE(keys.contains(transformCategoryKey(category)));
    // The row count with every group open, headers and the second rows of pinned transforms
    // included.
    const int all = int(rows().size());
    cursorTo(all - 3);

    m_controller->collapseAllGroups();
    EXPECT_TRUE(m_state->expandedGroups().value().isEmpty());
    // The index is kept and clamped, not moved to the old row's header. With 60 rows open and 8
    // headers left, the cursor would go from 57 to 7.
    EXPECT_EQ(m_controller->cursor(), int(rows().size()) - 1);
    EXPECT_LT(rows().size(), all);

    // A search with no hits leaves no rows: keys other than Escape are ignored.
    m_controller->onSearchEdited(QStringLiteral("zzzz-no-such-transform"));
    EXPECT_TRUE(rows().isEmpty());
    // Zero is the resting value for an empty list and not a valid row, so the rows must be checked
    // before the cursor is used as an index.
    EXPECT_EQ(m_controller->cursor(), 0);
    EXPECT_FALSE(press(Qt::Key_Down));
    EXPECT_FALSE(press(Qt::Key_Return));
}

TEST_F(FullWindowControllerTest, AiRunShowsLiveStatisticsAndALaterLocalRunClearsThem) {
    m_input = QStringLiteral("please");
    // Choosing a tier by hand is what makes the statistics report it as locked further down.
    m_state->appSettings().setModelTierOverride(ModelTier::advanced);
    m_fakes.plan = TransformRunPlan{QStringLiteral("big-model"), ModelTier::advanced};

    m_controller->applyTransform(transform(QStringLiteral("tone.formal")));
    ASSERT_TRUE(m_controller->isRunning());
    ASSERT_TRUE(m_controller->runStats());
    EXPECT_EQ(m_controller->runStats()->tier(), ModelTier::advanced);
    EXPECT_TRUE(m_controller->runStats()->tierLocked());
    EXPECT_EQ(m_controller->runStats()->model(), QStringLiteral("big-model"));
    // No elapsed value means that the run is still going. It is filled in when the run finishes or
    // fails.
    EXPECT_FALSE(m_controller->runStats()->elapsed());
    EXPECT_EQ(m_fakes.planned, QStringList{QStringLiteral("tone.formal")});

    FakeRunStream* run = m_fakes.lastRun();
    Q_EMIT run->output(QStringLiteral("Kindly"));
    EXPECT_EQ(m_controller->output(), QStringLiteral("Kindly"));
    EXPECT_TRUE(m_controller->isRunning());
    QTest::qWait(20);
    // Each output signal carries the whole text so far, not just the new part: the second replaces
    // "Kindly" and is not appended to it.
    Q_EMIT run->output(QStringLiteral("Kindly proceed."));
    Q_EMIT run->finished();
    EXPECT_FALSE(m_controller->isRunning());
    ASSERT_TRUE(m_controller->runStats()->elapsed());
    // The 20 ms wait between the two outputs is the lower bound. There is no upper bound, as a
    // slow machine may take longer.
    EXPECT_GE(m_controller->runStats()->elapsed()->count(), 20);
    // History is not relied on to be written when finished() returns, so the test waits for it,
    // for at most two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_fakes.history.size() == 1; }, 2000));
    EXPECT_EQ(m_fakes.history, (QList<FakeEditorCollaborators::HistoryEntry>{
                                   {"please", "Kindly proceed.", "tone.formal", "Make Formal"}}));

    m_controller->applyTransform(transform(QStringLiteral("case.upper")));
    EXPECT_FALSE(m_controller->runStats());
    EXPECT_EQ(m_controller->output(), QStringLiteral("PLEASE"));
    EXPECT_EQ(m_fakes.planned.size(), 1); // local runs plan nothing
}

TEST_F(FullWindowControllerTest, AFailingRunShowsTheErrorWithEmptyOutputAndRecordsNothing) {
    m_input = QStringLiteral("text");
    m_controller->applyTransform(transform(QStringLiteral("tone.formal")));
    FakeRunStream* run = m_fakes.lastRun();
    Q_EMIT run->output(QStringLiteral("partial"));
    Q_EMIT run->failed(QStringLiteral("The connection was lost."));
    EXPECT_EQ(m_controller->error(), QStringLiteral("The connection was lost."));
    EXPECT_TRUE(m_controller->output().isEmpty());
    EXPECT_FALSE(m_controller->isRunning());
    // The statistics stay after a failure, now with a fixed time, unlike after a local run, which
    // removes them.
    EXPECT_TRUE(m_controller->runStats()->elapsed()); // the clock stopped
    // History may arrive with a delay after an AI run, so its absence is checked only after giving
    // it time.
    QTest::qWait(50);
    EXPECT_TRUE(m_fakes.history.isEmpty());

    // Nothing to feed back from a failure.
    QSignalSpy replaced(m_controller.get(), &FullWindowController::inputReplaced);
    m_controller->useOutputAsInput();
    EXPECT_EQ(replaced.count(), 0);
}

TEST_F(FullWindowControllerTest, ANewRunCancelsThePreviousOneAndItsLateEventsAreIgnored) {
    m_input = QStringLiteral("text");
    m_controller->applyTransform(transform(QStringLiteral("tone.formal")));
    // A guarded pointer turns null if the stream is deleted. The assertion below makes sure that
    // it still exists before its flag is read and its signal emitted.
    QPointer<FakeRunStream> first = m_fakes.lastRun();
    m_controller->applyTransform(transform(QStringLiteral("tone.formal")));
    ASSERT_EQ(m_fakes.runs.size(), 2);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->cancelled);
    Q_EMIT first->output(QStringLiteral("late"));
    // The second run has sent nothing yet, so any text here could only have come from the
    // cancelled one.
    EXPECT_TRUE(m_controller->output().isEmpty());
    EXPECT_TRUE(m_controller->isRunning());
}

TEST_F(FullWindowControllerTest, EmptyInputAndCancelledArgumentChangeNothing) {
    // The input is still empty at this point. Nothing is run, and the transform is not remembered
    // as selected either.
    m_controller->applyTransform(transform(QStringLiteral("case.upper")));
    EXPECT_TRUE(m_fakes.runs.isEmpty());
    EXPECT_FALSE(m_state->selectedTransformId().value());

    m_input = QStringLiteral("bonjour");
    const TransformDefinition custom = transform(QStringLiteral("custom.instruction"));
    ASSERT_TRUE(custom.requiresArgument);
    // The fake has no answer set yet, which counts as cancelling the prompt: the question is
    // recorded, but no run starts.
    m_controller->applyTransform(custom);
    ASSERT_EQ(m_fakes.argumentPrompts.size(), 1);
    EXPECT_EQ(m_fakes.argumentPrompts[0][0], custom.name);
    EXPECT_TRUE(m_fakes.runs.isEmpty());

    m_fakes.argumentAnswer = QStringLiteral("Make it rhyme");
    m_controller->applyTransform(custom);
    ASSERT_EQ(m_fakes.runs.size(), 1);
    EXPECT_EQ(m_fakes.lastRun()->argument, QStringLiteral("Make it rhyme"));
}

TEST_F(FullWindowControllerTest, UseAsInputOnlyAfterTheRunAndItClearsTheOutput) {
    m_input = QStringLiteral("text");
    m_controller->applyTransform(transform(QStringLiteral("tone.formal")));
    Q_EMIT m_fakes.lastRun()->output(QStringLiteral("Formal text"));
    m_controller->useOutputAsInput(); // still running
    EXPECT_EQ(m_input, QStringLiteral("text"));
    // Copying works while the text streams.
    m_controller->copyOutput();
    EXPECT_EQ(m_fakes.clipboard, QStringList{QStringLiteral("Formal text")});

    Q_EMIT m_fakes.lastRun()->finished();
    m_controller->useOutputAsInput();
    // The text came back through inputReplaced. Output, statistics and error are cleared with it,
    // so the pane starts afresh for the next transform.
    EXPECT_EQ(m_input, QStringLiteral("Formal text"));
    EXPECT_TRUE(m_controller->output().isEmpty());
    EXPECT_FALSE(m_controller->runStats());
    EXPECT_FALSE(m_controller->error());
}

TEST_F(FullWindowControllerTest, LeavingTheEditorCancelsItsRunAndKeepsTheInput) {
    // The controller acts on a change of mode, so the editor has to be entered before it can be
    // left.
    m_state->appMode().setMode(AppMode::fullWindow);
    m_input = QStringLiteral("text typed by hand");
    m_controller->applyTransform(transform(QStringLiteral("tone.formal")));
    ASSERT_EQ(m_fakes.runs.size(), 1);
    const QPointer<FakeRunStream> run = m_fakes.lastRun();
    Q_EMIT run->output(QStringLiteral("Formal te"));

    m_state->appMode().setMode(AppMode::palette);
    // The cancelled stream must still exist, because the test goes on to emit late signals from
    // it.
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->cancelled);
    EXPECT_FALSE(m_controller->isRunning());
    EXPECT_TRUE(m_controller->output().isEmpty());
    // A late reply from the cancelled run neither shows nor writes history.
    Q_EMIT run->output(QStringLiteral("Formal text"));
    Q_EMIT run->finished();
    EXPECT_TRUE(m_controller->output().isEmpty());
    EXPECT_TRUE(m_fakes.history.isEmpty());
    EXPECT_EQ(m_input, QStringLiteral("text typed by hand"));

    // A finished run is left as it is.
    m_state->appMode().setMode(AppMode::fullWindow);
    // A local transform is already finished when the mode changes, so there is nothing to cancel
    // and its output stays.
    m_controller->applyTransform(transform(QStringLiteral("case.upper")));
    m_state->appMode().setMode(AppMode::palette);
    EXPECT_EQ(m_controller->output(), QStringLiteral("TEXT TYPED BY HAND"));
}

TEST_F(FullWindowControllerTest, EnteringFromThePaletteTakesTheWorkingTextAndShowsTheTransform) {
    m_state->appMode().setMode(AppMode::palette);
    // Text, selection and open group are all set before the switch, because the controller picks
    // them up while the mode changes.
    m_captured.set(QStringLiteral("captured words"));
    m_state->selectedTransformId().select(QStringLiteral("case.kebab"));
    // The group must be open: in a folded one case.kebab has no row, and rowOf would give -1.
    m_state->expandedGroups().setExpanded({QStringLiteral("caseConversion")});
    QSignalSpy entered(m_controller.get(), &FullWindowController::enteredEditor);
    m_state->appMode().setMode(AppMode::fullWindow);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(m_input, QStringLiteral("captured words"));
    EXPECT_EQ(m_controller->cursor(), rowOf(QStringLiteral("case.kebab")));
    EXPECT_TRUE(m_controller->isRowHighlighted(rowOf(QStringLiteral("case.kebab"))));
    // Cleared only once the editor has drawn.
    EXPECT_EQ(m_captured.value(), QStringLiteral("captured words"));
    m_controller->onFirstFrameDrawn();
    EXPECT_TRUE(m_captured.value().isEmpty());

    // Coming back with nothing captured keeps what the user had.
    m_input = QStringLiteral("typed meanwhile");
    // The first frame cleared the captured text, so this second entry finds it empty and must not
    // replace the input with an empty string.
    m_state->appMode().setMode(AppMode::palette);
    m_state->appMode().setMode(AppMode::fullWindow);
    EXPECT_EQ(m_input, QStringLiteral("typed meanwhile"));
}

TEST_F(FullWindowControllerTest, LoadingAHistoryRecordStopsTheRunAndFillsBothPanes) {
    m_input = QStringLiteral("text");
    m_controller->applyTransform(transform(QStringLiteral("tone.formal")));
    QPointer<FakeRunStream> run = m_fakes.lastRun();
    m_controller->loadRecord(QStringLiteral("old input"), QStringLiteral("old output"));
    EXPECT_TRUE(run->cancelled);
    // The input is filled through the same inputReplaced signal as when output is fed back; the
    // record's output is shown without starting a run.
    EXPECT_EQ(m_input, QStringLiteral("old input"));
    EXPECT_EQ(m_controller->output(), QStringLiteral("old output"));
    EXPECT_FALSE(m_controller->isRunning());
    EXPECT_FALSE(m_controller->runStats());
}

TEST_F(FullWindowControllerTest, ClickingARowMovesTheCursorAndApplies) {
    m_input = QStringLiteral("a b");
    m_state->expandedGroups().setExpanded({QStringLiteral("caseConversion")});
    QSignalSpy focusList(m_controller.get(), &FullWindowController::focusListRequested);
    m_controller->onTransformRowClicked(rowOf(QStringLiteral("case.snake")));
    EXPECT_EQ(m_controller->cursor(), rowOf(QStringLiteral("case.snake")));
    EXPECT_EQ(m_controller->output(), QStringLiteral("a_b"));
    // At least one request is enough: asking for the focus more than once does no harm here.
    EXPECT_GE(focusList.count(), 1);
    // A click on a header row is not a transform click.
    const int before = int(m_fakes.runs.size());
    // The group is open and nothing is pinned, so the header has a row of its own. Clicking it
    // through this method must not start a run.
    m_controller->onTransformRowClicked(headerRow(QStringLiteral("caseConversion")));
    EXPECT_EQ(m_fakes.runs.size(), before);
}

} // namespace
