// The palette controller over recording fakes: the key map, runs and their
// preview, chaining with undo/redo/jumps, accept with history and paste-back,
// run requests, expand and the preview height. No display is needed.

#include "support/fake_palette_collaborators.h"
#include "support/test_app_state.h"

#include "core/models/app_settings.h"
#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/captured_text_notifier.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/persisted_id_set_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/palette/palette_controller.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a real PaletteController by key presses, clicks and search text, then checks three
// places: the controller's getters, the notifiers of a test AppState and the calls kept by
// FakeCollaborators. A typical test calls open, runs a search hit, chains or accepts, and waits
// for the paste. Plain transforms have their preview ready as soon as the key press returns, while
// AI ones stay open until the test emits output, finished or failed on the fake stream.
class PaletteControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_state = makeTestAppState(m_dir, {.releaseOrigin = QStringLiteral("http://127.0.0.1:9")});
        makeController();
    }

    void makeController() {
        // The old controller goes first. Without this, make_unique would build the new one while
        // the old one was still alive, and both would work on the same notifiers and fakes for a
        // moment.
        m_controller.reset();
        m_controller = std::make_unique<PaletteController>(
            PaletteController::Holders{m_state->paletteTransforms(), m_state->searchQuery(), m_state->capturedText(),
                                       m_state->paletteWorkingText(), m_state->appSettings(), m_state->appMode(),
                                       m_state->selectedTransformId(), m_state->expandedGroups()},
            m_fakes);
        // Starts with the search field focused, which is what the first argument says. Tests of
        // vim normal mode have to call setFocusState again after this.
        m_controller->setFocusState(true, true);
        m_accepts = 0;
        // The connection ends when its sender is destroyed, so a replaced controller can't raise
        // the count that was just set to zero.
        QObject::connect(m_controller.get(), &PaletteController::accepted, [this] { ++m_accepts; });
    }

    // A new capture of `text`, as the application controller opens the palette.
    void open(const QString& text) {
        m_state->capturedText().set(text);
        m_state->appMode().setMode(AppMode::palette);
        m_controller->openForCapture();
    }

    // Gives the first match, which for a pinned transform is its row in the pinned block at the
    // top. Returns -1 when the current search hides the id; onSelect ignores such an index, so a
    // test that needs the row should check the result.
    int indexOf(const QString& id) const {
        const auto& list = m_controller->paletteList().transforms;
        for (int i = 0; i < list.size(); ++i)
            if (list[i].id == id)
                return i;
        return -1;
    }

    // Returns whether the controller handled the key; false means that the key is left to the
    // search field. The last argument marks the press as not being an auto-repeat, since repeats
    // are refused.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return m_controller->handleKeyPress(key, modifiers, false);
    }

    void search(const QString& text) { m_controller->onSearchChanged(text); }

    // Runs the first search hit for `query` with Enter.
    void runByName(const QString& query, const QString& id) {
        search(query);
        // A search puts the selection on a hit, and this makes sure it is the expected one before
        // Enter runs it. value() yields an empty transform for an index out of range, so a search
        // without hits fails here instead of reading past the list. A failed ASSERT leaves this
        // helper but not the calling test.
        ASSERT_EQ(m_controller->paletteList().transforms.value(m_controller->selectedIndex()).id, id)
            << query.toStdString();
        press(Qt::Key_Return);
    }

    // Waits for the next accept to finish (it may already have).
    void waitForAccept() {
        // Compares with the number of accepts already waited for, so a signal that came before the
        // call still counts: with one accept and none seen, 1 > 0 holds at once. Otherwise the
        // event loop runs for up to three seconds, which lets the paste timer fire.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_accepts > m_acceptsSeen; }, 3000));
        m_acceptsSeen = m_accepts;
    }

    // Members are destroyed in reverse order: the controller goes before the fakes and the state
    // it works on, and the temporary directory goes last. Keep this order when adding members.
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    FakeCollaborators m_fakes;
    std::unique_ptr<PaletteController> m_controller;
    int m_accepts = 0;
    int m_acceptsSeen = 0;
};

// Follows the shortest full use. The first Enter runs the selected hit and the second accepts its
// preview, so the same key means two things depending on whether the selected row already has a
// finished result.
TEST_F(PaletteControllerTest, SearchRunPreviewAcceptPastesAndRecordsOneHistoryRow) {
    open(QStringLiteral("hello world"));
    runByName(QStringLiteral("snake"), QStringLiteral("case.snake"));
    ASSERT_TRUE(m_controller->canChain());
    EXPECT_EQ(*m_controller->previewText(), QStringLiteral("hello_world"));
    EXPECT_TRUE(m_controller->previewShown());

    press(Qt::Key_Return); // Enter again on the finished preview accepts
    waitForAccept();
    EXPECT_EQ(m_fakes.hides, 1);
    EXPECT_EQ(m_fakes.delivered, QStringList{QStringLiteral("hello_world")});
    EXPECT_EQ(m_fakes.settleDelays,
              (QList<std::chrono::milliseconds>{std::chrono::milliseconds(PaletteController::kPasteDelayMs)}))
        << "the hidden palette hands the focus back before the paste";
    // A row holds the input, the output, the transform's id and its display name. A single run
    // without chaining gives one row from the captured text to the pasted text.
    EXPECT_EQ(m_fakes.history, (QList<HistoryRow>{{"hello world", "hello_world", "case.snake", "snake_case"}}));
    // Reset for the next use.
    EXPECT_EQ(m_state->paletteWorkingText().value(), QString());
    EXPECT_EQ(m_state->searchQuery().value(), QString());
    // After an accept the preview and the chain must be gone as well as the texts, or the next
    // capture would start with the steps of this one.
    EXPECT_FALSE(m_controller->previewTransform());
    EXPECT_FALSE(m_controller->chain().isNotEmpty());
}

// Each chained step works on the output of the one before: "hello world" becomes "HELLO WORLD",
// and snake_case turns that into "hello_world". After one undo the cursor stands at 1, so the
// accept delivers the first step's output and leaves the undone step out of the history.
TEST_F(PaletteControllerTest, ChainUndoAndAcceptPastesTheFirstStepAndRecordsOnlyAppliedSteps) {
    open(QStringLiteral("hello world"));
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    EXPECT_TRUE(press(Qt::Key_Tab));
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("HELLO WORLD"));
    EXPECT_EQ(m_controller->searchText(), QString()) << "the full list returns for the next step";
    runByName(QStringLiteral("snake"), QStringLiteral("case.snake"));
    EXPECT_EQ(*m_controller->previewText(), QStringLiteral("hello_world"));
    press(Qt::Key_Tab);
    // The cursor counts the applied steps, so two presses of Tab bring it to 2. Undo moves it back
    // while the working text follows.
    EXPECT_EQ(m_controller->chain().cursor(), 2);
    EXPECT_EQ(m_controller->chain().stepNames(),
              (QStringList{QStringLiteral("UPPERCASE"), QStringLiteral("snake_case")}));

    EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(m_controller->chain().cursor(), 1);
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("HELLO WORLD"));
    // No preview is open here, so Ctrl+Enter accepts the working text of the chain as it stands at
    // the cursor.
    press(Qt::Key_Return, Qt::ControlModifier);
    waitForAccept();
    EXPECT_EQ(m_fakes.delivered, QStringList{QStringLiteral("HELLO WORLD")});
    EXPECT_EQ(m_fakes.history, (QList<HistoryRow>{{"hello world", "HELLO WORLD", "case.upper", "UPPERCASE"}}));
}

// Ctrl+Enter also takes in a finished preview that was not chained with Tab. The text is pasted
// once, but the history gets a row for each step, and the second row's input "A B" is the first
// row's output.
TEST_F(PaletteControllerTest, AcceptWithAReadyPreviewOnAChainRecordsTheStepsAndThePreview) {
    open(QStringLiteral("a b"));
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    press(Qt::Key_Tab);
    runByName(QStringLiteral("snake"), QStringLiteral("case.snake"));
    press(Qt::Key_Return, Qt::ControlModifier);
    waitForAccept();
    EXPECT_EQ(m_fakes.delivered, QStringList{QStringLiteral("a_b")});
    EXPECT_EQ(m_fakes.history, (QList<HistoryRow>{{"a b", "A B", "case.upper", "UPPERCASE"},
                                                  {"A B", "a_b", "case.snake", "snake_case"}}));
}

TEST_F(PaletteControllerTest, UndoDiscardsAPreviewFirstAndIsIgnoredWithNothingToUndo) {
    open(QStringLiteral("text"));
    EXPECT_FALSE(press(Qt::Key_Z, Qt::ControlModifier)) << "passed on to the search field";
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    // The chain is still empty, so this undo has just the preview to drop. It counts as handled,
    // unlike the press above, which found neither a preview nor a step.
    EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(m_controller->previewTransform());
    EXPECT_FALSE(m_controller->chain().isNotEmpty());

    // Redo never discards a preview.
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    press(Qt::Key_Tab);
    // Sets up the case to test: one step that was undone and can be redone, with the cursor at 0,
    // and then a lowercase preview on top of it.
    press(Qt::Key_Z, Qt::ControlModifier);
    runByName(QStringLiteral("lowercase"), QStringLiteral("case.lower"));
    // Both redo shortcuts are swallowed while a preview is open, yet they change nothing: the
    // preview stays and the cursor remains at 0.
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        EXPECT_TRUE(press(Qt::Key_Z, mods));
        EXPECT_TRUE(press(Qt::Key_Y, Qt::ControlModifier));
    }
    EXPECT_TRUE(m_controller->previewTransform());
    EXPECT_EQ(m_controller->chain().cursor(), 0);
    press(Qt::Key_Z, Qt::ControlModifier); // drop the preview, then redo works
    EXPECT_TRUE(press(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(m_controller->chain().cursor(), 1);
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("TEXT"));
    // A jump moves the cursor without cutting the chain. Position 0 is the captured text, and the
    // uppercase step stays available, so the redo below brings the cursor back to 1.
    m_controller->jumpChainTo(0);
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("text"));
    EXPECT_TRUE(press(Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier)) << "Meta counts as command";
    EXPECT_EQ(m_controller->chain().cursor(), 1);
}

// Tab chains only a finished, non-empty, error-free preview; it is always handled.
TEST_F(PaletteControllerTest, TabDoesNothingWithAStreamingFailedOrEmptyPreview) {
    open(QStringLiteral("text"));
    struct Case {
        const char* name;
        std::function<void(FakeRunStream&)> drive;
    };
    // Three ways in which a run has no usable result: text has arrived but the run is not
    // finished, the run failed, or it finished without any output.
    const Case cases[] = {
        {"streaming", [](FakeRunStream& run) { Q_EMIT run.output(QStringLiteral("partial")); }},
        {"failed", [](FakeRunStream& run) { Q_EMIT run.failed(QStringLiteral("No API key")); }},
        {"empty", [](FakeRunStream& run) { Q_EMIT run.finished(); }},
    };
    for (const Case& c : cases) {
        search(QStringLiteral("formal"));
        // Makes sure that the first hit is an AI transform. A plain one would have its result at
        // once, with no fake stream for the case to drive.
        ASSERT_TRUE(m_controller->paletteList().transforms.value(0).isAi);
        press(Qt::Key_Return);
        ASSERT_TRUE(m_fakes.lastRun()) << c.name;
        c.drive(*m_fakes.lastRun());
        // Tab reports the key as handled even when it can't chain. The chain must stay empty and
        // the working text must stay as captured.
        EXPECT_TRUE(press(Qt::Key_Tab)) << c.name;
        EXPECT_FALSE(m_controller->chain().isNotEmpty()) << c.name;
        EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("text")) << c.name;
    }
}

// Follows one stream through waiting, partial output and failure. Accepting is refused in the last
// two states, and Enter on the failed row opens a new run.
TEST_F(PaletteControllerTest, StreamedPreviewReplacesItsTextAndAFailureShowsTheError) {
    open(QStringLiteral("text"));
    search(QStringLiteral("formal"));
    press(Qt::Key_Return);
    FakeRunStream* run = m_fakes.lastRun();
    ASSERT_TRUE(run && run->started);
    EXPECT_TRUE(m_controller->previewShown()) << "Waiting shows Generating…";
    EXPECT_FALSE(m_controller->previewText());
    Q_EMIT run->output(QStringLiteral("Dear"));
    // Output events carry the whole text so far, not the newly added part. The preview therefore
    // replaces its text; appending would give "DearDear Sir".
    Q_EMIT run->output(QStringLiteral("Dear Sir"));
    EXPECT_EQ(*m_controller->previewText(), QStringLiteral("Dear Sir"));
    press(Qt::Key_Return, Qt::ControlModifier);
    // Waits longer than the 150 ms paste delay, so a wrongly started accept would have delivered
    // its text by the time of the check.
    QTest::qWait(200);
    EXPECT_TRUE(m_fakes.delivered.isEmpty()) << "Ctrl+Enter while streaming does nothing";

    Q_EMIT run->failed(QStringLiteral("Connection closed"));
    // The error is shown in place of a usable result: the preview stays visible, but "Dear Sir"
    // can no longer be chained or accepted.
    EXPECT_EQ(*m_controller->previewError(), QStringLiteral("Connection closed"));
    EXPECT_FALSE(m_controller->canChain());
    EXPECT_TRUE(m_controller->previewShown());
    press(Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(200);
    EXPECT_TRUE(m_fakes.delivered.isEmpty()) << "a half result is never offered";
    // Enter on the failed row starts it again.
    press(Qt::Key_Return);
    EXPECT_NE(m_fakes.lastRun(), run);
    EXPECT_TRUE(m_controller->isStreaming());
}

TEST_F(PaletteControllerTest, AnotherRowOrASelectionMoveCancelsTheRunningStream) {
    open(QStringLiteral("text"));
    search(QStringLiteral("formal"));
    press(Qt::Key_Return);
    // QPointer turns null if the controller deletes a cancelled stream. The checks accept both
    // outcomes, a deleted stream or one that is still there and marked as cancelled.
    QPointer<FakeRunStream> first = m_fakes.lastRun();
    m_controller->onSelect(1); // a click on another row
    EXPECT_TRUE(first.isNull() || first->cancelled);
    QPointer<FakeRunStream> second = m_fakes.lastRun();
    ASSERT_NE(second, first);
    EXPECT_EQ(m_controller->selectedIndex(), 1);
    // A late event of the cancelled run never reaches the state.
    if (first)
        Q_EMIT first->output(QStringLiteral("stale"));
    EXPECT_FALSE(m_controller->previewText());

    // Moving the selection by key cancels the run and clears the preview but starts nothing,
    // whereas the click above also started a run for its row.
    press(Qt::Key_Down);
    EXPECT_TRUE(second.isNull() || second->cancelled);
    EXPECT_FALSE(m_controller->previewTransform());
    press(Qt::Key_Return); // Enter on the same row while it streams is ignored
    // Counted after the first Enter, so the comparison covers the second press alone.
    const int runs = m_fakes.runs.size();
    press(Qt::Key_Return);
    EXPECT_EQ(m_fakes.runs.size(), runs);
}

// Covers runs that skip the preview and are accepted as soon as they finish. The error case has
// already received "Hi" when it fails, which shows that a partial text doesn't count as a result.
TEST_F(PaletteControllerTest, ApplyWhenDoneAcceptsOnlyANonEmptyErrorFreeResult) {
    struct Case {
        const char* name;
        QString output;
        bool fail;
        bool accepted;
    };
    const Case cases[] = {{"result", QStringLiteral("Hi"), false, true},
                          {"empty", QString(), false, false},
                          {"error", QStringLiteral("Hi"), true, false}};
    for (const Case& c : cases) {
        // The fakes live through the whole loop, so the text pasted by an earlier case would
        // otherwise be compared with this case's expectation.
        m_fakes.delivered.clear();
        open(QStringLiteral("hey"));
        // The second argument asks for the accept on completion. It is still pending while the
        // stream is open, which the check of applyWhenDone shows.
        m_controller->run(QStringLiteral("tone.formal"), true);
        FakeRunStream* run = m_fakes.lastRun();
        ASSERT_TRUE(run) << c.name;
        EXPECT_TRUE(m_controller->applyWhenDone()) << c.name;
        if (!c.output.isEmpty())
            Q_EMIT run->output(c.output);
        if (c.fail)
            Q_EMIT run->failed(QStringLiteral("boom"));
        else
            Q_EMIT run->finished();
        // Outlasts the 150 ms paste delay, so the two rejected cases prove that nothing was pasted
        // rather than that the paste was still to come.
        QTest::qWait(250);
        EXPECT_EQ(m_fakes.delivered, c.accepted ? QStringList{c.output} : QStringList()) << c.name;
    }
}

TEST_F(PaletteControllerTest, RunRequestsIgnoreUnknownIdsAndPickThePinnedRowFirst) {
    // Pinned before the palette opens, so the list starts with one pinned row. The run request
    // below must then select index 0, not the later row of the same transform.
    m_state->pinnedTransforms().toggle(QStringLiteral("case.snake"));
    open(QStringLiteral("a b"));
    ASSERT_EQ(m_controller->paletteList().pinnedCount, 1);
    // An unknown id is dropped before anything changes: no stream is opened and no preview is set.
    m_controller->run(QStringLiteral("no.such.transform"), false);
    EXPECT_TRUE(m_fakes.runs.isEmpty());
    EXPECT_FALSE(m_controller->previewTransform());

    m_controller->run(QStringLiteral("case.snake"), false);
    EXPECT_EQ(m_controller->selectedIndex(), 0);
    EXPECT_EQ(*m_controller->previewText(), QStringLiteral("a_b"));
    EXPECT_FALSE(m_controller->applyWhenDone());
    QTest::qWait(250);
    EXPECT_TRUE(m_fakes.delivered.isEmpty()) << "without skip-preview the user accepts";
}

TEST_F(PaletteControllerTest, EmptyCaptureOnlyMovesTheSelection) {
    open(QString());
    // With a captured text this click would also run the row. With an empty one there is nothing
    // to transform, so just the selection moves, and Ctrl+Enter neither hides the palette nor
    // pastes.
    m_controller->onSelect(3);
    EXPECT_EQ(m_controller->selectedIndex(), 3);
    EXPECT_TRUE(m_fakes.runs.isEmpty());
    press(Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(200);
    EXPECT_EQ(m_fakes.hides, 0);
    EXPECT_TRUE(m_fakes.delivered.isEmpty());
    // Indexes below zero or past the end of the list are ignored instead of being clamped, so the
    // selection stays at 3.
    m_controller->onSelect(-1);
    m_controller->onSelect(100000); // stale clicks
    EXPECT_EQ(m_controller->selectedIndex(), 3);
}

TEST_F(PaletteControllerTest, ArgumentDialogCancelKeepsThePreviousPreviewAndAnAnswerIsPassedOn) {
    open(QStringLiteral("hello world"));
    m_controller->onSelect(indexOf(QStringLiteral("case.snake")));
    ASSERT_EQ(*m_controller->previewText(), QStringLiteral("hello_world"));
    // An answer of nullopt stands for a cancelled dialog. The question comes before the old
    // preview is replaced, so cancelling leaves the snake_case result in place.
    m_fakes.argumentAnswer = std::nullopt;
    const int index = indexOf(QStringLiteral("custom.instruction"));
    ASSERT_GE(index, 0);
    m_controller->onSelect(index);
    ASSERT_EQ(m_fakes.argumentPrompts.size(), 1);
    EXPECT_EQ(m_fakes.argumentPrompts[0],
              (QStringList{QStringLiteral("Custom Instruction"), QStringLiteral("Instruction"),
                           QStringLiteral("e.g. Translate to Spanish and make it formal")}));
    EXPECT_EQ(m_controller->previewTransform()->id, QStringLiteral("case.snake"));
    EXPECT_EQ(*m_controller->previewText(), QStringLiteral("hello_world"));

    m_fakes.argumentAnswer = QStringLiteral("Make it French");
    m_controller->onSelect(indexOf(QStringLiteral("custom.instruction")));
    ASSERT_TRUE(m_fakes.lastRun());
    // The answer reaches the run unchanged as its argument, and from then on the preview belongs
    // to the new transform.
    EXPECT_EQ(m_fakes.lastRun()->argument, QStringLiteral("Make it French"));
    EXPECT_EQ(m_controller->previewTransform()->id, QStringLiteral("custom.instruction"));
}

// The key map where cases share a shape: state, key, whether it is handled, what it did.
TEST_F(PaletteControllerTest, KeyMapInVimAndPlainModes) {
    struct Case {
        const char* name;
        bool vim;
        bool searchFocused;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        // Counted from row 2, where each case puts the selection.
        int selectionDelta;
        const char* focusRequest; // "search", "search-end", "normal" or ""
    };
    // Letters act just in vim normal mode and without modifiers; otherwise they are left
    // unhandled, so that typing and other shortcuts still work. Arrows move the selection in both
    // modes, also with Shift or Ctrl held. With the search field focused in vim mode, Escape asks
    // for normal mode instead of closing the palette.
    const Case cases[] = {
        {"vim normal j", true, false, Qt::Key_J, Qt::NoModifier, true, +1, ""},
        {"vim normal k", true, false, Qt::Key_K, Qt::NoModifier, true, -1, ""},
        {"vim normal i", true, false, Qt::Key_I, Qt::NoModifier, true, 0, "search-end"},
        {"vim normal shift+j", true, false, Qt::Key_J, Qt::ShiftModifier, false, 0, ""},
        {"vim normal ctrl+k", true, false, Qt::Key_K, Qt::ControlModifier, false, 0, ""},
        {"vim normal alt+i", true, false, Qt::Key_I, Qt::AltModifier, false, 0, ""},
        {"vim insert j types", true, true, Qt::Key_J, Qt::NoModifier, false, 0, ""},
        {"vim insert escape", true, true, Qt::Key_Escape, Qt::NoModifier, true, 0, "normal"},
        {"plain j types", false, true, Qt::Key_J, Qt::NoModifier, false, 0, ""},
        {"arrow down", false, true, Qt::Key_Down, Qt::ShiftModifier, true, +1, ""},
        {"arrow up", true, false, Qt::Key_Up, Qt::ControlModifier, true, -1, ""},
        {"keypad enter is not enter", false, true, Qt::Key_Enter, Qt::KeypadModifier, false, 0, ""},
        {"letter", false, true, Qt::Key_A, Qt::NoModifier, false, 0, ""},
    };
    for (const Case& c : cases) {
        // The setting is changed before the controller is built, so a case starts with a
        // controller that has not lived through the other mode.
        m_state->appSettings().setVimModeEnabled(c.vim);
        makeController();
        // An empty capture lets the next line select a row without running it. Row 2 leaves room
        // to move one row up or down.
        open(QString());
        m_controller->onSelect(2);
        m_controller->setFocusState(c.searchFocused, true);
        QString request;
        // Declared after the string that the lambdas write to, so it is destroyed first and cuts
        // the connections while the string still exists. The controller itself outlives this pass
        // of the loop.
        QObject scope; // the connections end with this case
        QObject::connect(m_controller.get(), &PaletteController::focusSearchRequested, &scope,
                         [&](bool end) { request = end ? QStringLiteral("search-end") : QStringLiteral("search"); });
        QObject::connect(m_controller.get(), &PaletteController::normalModeRequested, &scope,
                         [&] { request = QStringLiteral("normal"); });
        EXPECT_EQ(press(c.key, c.modifiers), c.handled) << c.name;
        EXPECT_EQ(m_controller->selectedIndex(), 2 + c.selectionDelta) << c.name;
        EXPECT_EQ(request, QString::fromLatin1(c.focusRequest)) << c.name;
        EXPECT_EQ(m_state->appMode().value(), AppMode::palette) << c.name << ": nothing dismissed";
        // Uses the down arrow, which would be handled as a normal press, so the refusal can come
        // from nothing but the repeat flag.
        EXPECT_FALSE(m_controller->handleKeyPress(Qt::Key_Down, Qt::NoModifier, true)) << "repeats are ignored";
    }
}

// The first Escape leaves insert mode and the second closes the palette. Closing hides it, clears
// the working text and returns to the full window mode without pasting.
TEST_F(PaletteControllerTest, EscapeTwiceInVimInsertModeDismisses) {
    m_state->appSettings().setVimModeEnabled(true);
    makeController();
    open(QStringLiteral("text"));
    m_controller->setFocusState(true, true);
    EXPECT_EQ(m_controller->vimModeBadge(), PaletteVimMode::insert);
    press(Qt::Key_Escape);
    EXPECT_EQ(m_state->appMode().value(), AppMode::palette);
    // The controller doesn't move the focus itself, so the test plays the view's part here. The
    // badge follows the reported focus, and without this call the second Escape would still count
    // as one from insert mode.
    m_controller->setFocusState(false, true); // the view moved the focus
    EXPECT_EQ(m_controller->vimModeBadge(), PaletteVimMode::normal);
    press(Qt::Key_Escape);
    EXPECT_EQ(m_state->appMode().value(), AppMode::fullWindow);
    EXPECT_EQ(m_fakes.hides, 1);
    EXPECT_EQ(m_state->paletteWorkingText().value(), QString());
    EXPECT_TRUE(m_fakes.delivered.isEmpty());
}

// Expanding takes the selected search hit, though it was never run. It clears the search but keeps
// the working text, whereas accepting or dismissing clears that text too.
TEST_F(PaletteControllerTest, ExpandSelectsTheTransformAndUnfoldsItsGroup) {
    open(QStringLiteral("text"));
    search(QStringLiteral("snake"));
    m_controller->expandToFullWindow();
    EXPECT_EQ(m_state->selectedTransformId().value(), QStringLiteral("case.snake"));
    EXPECT_TRUE(m_state->expandedGroups().value().contains(QStringLiteral("caseConversion")));
    EXPECT_EQ(m_state->searchQuery().value(), QString());
    EXPECT_EQ(m_fakes.fullWindowShown, 1);
    EXPECT_EQ(m_state->appMode().value(), AppMode::fullWindow);
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("text"))
        << "the full window takes the working text";
}

TEST_F(PaletteControllerTest, ExpandHandsTheChainsWorkingTextToTheEditor) {
    open(QStringLiteral("text"));
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    // Does what Tab does with a finished preview: "TEXT" becomes the working text, which expanding
    // then leaves in place.
    m_controller->chainResult();
    m_controller->expandToFullWindow();
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("TEXT"));
}

TEST_F(PaletteControllerTest, PreviewHeightIsClampedAndSavedOnceAfterTheDragSettles) {
    struct Case {
        double dy;
        double expected;
    };
    // Starts at the stored 160; the palette is 450 high, so at most 230.
    const double maxPreview = PaletteController::maxPreviewFor(450);
    EXPECT_EQ(maxPreview, 230);
    EXPECT_EQ(PaletteController::maxPreviewFor(250), 80) << "never below 80";
    // A negative dy makes the preview higher. From 160, -50 gives 210; -100 would give 310 and is
    // held at 230; +500 is held at 80; +10 stays at 80; -20 gives 100. The last step shows that a
    // drag goes on from the limited height, not from the distance moved beyond the limit.
    const Case drags[] = {{-50, 210}, {-100, 230}, {+500, 80}, {+10, 80}, {-20, 100}};
    for (const Case& c : drags) {
        m_controller->onPreviewResizeDrag(c.dy, maxPreview);
        EXPECT_EQ(m_controller->previewHeight(), c.expected) << c.dy;
    }
    EXPECT_EQ(m_state->appSettings().value().palettePreviewHeight, 160) << "nothing saved while dragging";
    // Saving happens some time after the last drag, so the test has to let the event loop run
    // until the stored height is the final 100.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_state->appSettings().value().palettePreviewHeight == 100; }, 2000));
    EXPECT_EQ(m_controller->previewHeightFor(450), 100);
    // The limits also apply when the height is read: a palette 200 high gets 80, though 100 is
    // stored.
    EXPECT_EQ(m_controller->previewHeightFor(200), 80);
}

// An accept goes on after the palette is hidden, so a new capture can arrive before its paste. The
// old text must still be delivered, but the cleanup that follows must not clear the working text
// of the new use.
TEST_F(PaletteControllerTest, AnAcceptFinishingAfterANewCaptureLeavesTheNewUseAlone) {
    open(QStringLiteral("first"));
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    press(Qt::Key_Return); // accepting: hidden, the paste follows 150 ms later
    open(QStringLiteral("second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_fakes.delivered.isEmpty(); }, 2000));
    // Gives the end of the old accept time to run after the delivery, so a late reset would show
    // in the checks below.
    QTest::qWait(50);
    EXPECT_EQ(m_fakes.delivered, QStringList{QStringLiteral("FIRST")});
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("second"));
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    EXPECT_EQ(*m_controller->previewText(), QStringLiteral("SECOND")) << "the new use works as usual";
}

// Leaves a chained step, a search text and a second preview behind, then opens the palette again
// to see that none of them survives.
TEST_F(PaletteControllerTest, ShowRequestResetsEverything) {
    open(QStringLiteral("one"));
    runByName(QStringLiteral("uppercase"), QStringLiteral("case.upper"));
    press(Qt::Key_Tab);
    search(QStringLiteral("lower"));
    press(Qt::Key_Return);
    // Created after the searches above, so it counts just the signal that open causes when it
    // clears the search field.
    QSignalSpy cleared(m_controller.get(), &PaletteController::searchTextChanged);
    open(QStringLiteral("two"));
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_FALSE(m_controller->chain().isNotEmpty());
    EXPECT_FALSE(m_controller->previewTransform());
    EXPECT_EQ(m_controller->selectedIndex(), 0);
    EXPECT_EQ(m_state->searchQuery().value(), QString());
}

} // namespace
