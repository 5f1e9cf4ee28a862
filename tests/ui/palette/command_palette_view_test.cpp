// The palette's views offscreen: what each part shows for the controller's
// state, keys through the real widgets, the streamed preview appending only
// its tail, the selection scrolling into view, accessible names, and the
// argument dialog.

#include "support/fake_palette_collaborators.h"
#include "support/test_app_state.h"

#include "state/app_mode_notifier.h"

#include "state/all_transforms_notifier.h"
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
#include "ui/dialogs/transform_argument_dialog.h"
#include "ui/palette/command_palette_view.h"
#include "ui/palette/palette_chain_trail.h"
#include "ui/palette/palette_controller.h"
#include "ui/palette/palette_header_strip.h"
#include "ui/palette/palette_resize_handle.h"
#include "ui/palette/palette_result_preview.h"
#include "ui/palette/palette_search_field.h"
#include "ui/palette/palette_source_strip.h"
#include "ui/palette/palette_transform_list.h"
#include "ui/palette/palette_transform_list_model.h"
#include "ui/theme/theme_manager.h"
#include "ui/widgets/streaming_text_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the real view, controller and state, with fakes only for the collaborators handed to the
// controller. Tests call open() first and then send keys or clicks to the widgets, reading the
// outcome from the view, the state holders or m_fakes.
class CommandPaletteViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_state = makeTestAppState(m_dir);
        m_theme = std::make_unique<ThemeManager>(m_state->appSettings(), [] { return false; });
        m_theme->applyToApplication();
        m_controller = std::make_unique<PaletteController>(
            PaletteController::Holders{m_state->paletteTransforms(), m_state->searchQuery(), m_state->capturedText(),
                                       m_state->paletteWorkingText(), m_state->appSettings(), m_state->appMode(),
                                       m_state->selectedTransformId(), m_state->expandedGroups()},
            m_fakes);
        m_view = std::make_unique<CommandPaletteView>(*m_controller, m_state->paletteTransforms());
        // The scroll test needs a list that is taller than its viewport, which this size provides.
        m_view->resize(550, 450);
        m_view->show();
        // A widget reports hasFocus() only inside the active window, so the focus checks depend on
        // this call.
        QApplication::setActiveWindow(m_view.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void TearDown() override {
        // The view refers to the controller and the controller to the state's holders, so they are
        // taken down from the outside in. The rest follows as members are destroyed in reverse
        // order of declaration.
        m_view.reset();
        m_controller.reset();
    }

    // Text and mode are set before openForCapture(), so the controller finds both in place when it
    // opens. A test may call this repeatedly to start over with other text.
    void open(const QString& text) {
        m_state->capturedText().set(text);
        m_state->appMode().setMode(AppMode::palette);
        m_controller->openForCapture();
    }

    QLineEdit* search() const { return m_view->searchField()->lineEdit(); }

    QTemporaryDir m_dir;
    // Declared before the theme manager, the controller and the view, which all refer to it, so it
    // is destroyed after them.
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ThemeManager> m_theme;
    FakeCollaborators m_fakes;
    std::unique_ptr<PaletteController> m_controller;
    std::unique_ptr<CommandPaletteView> m_view;
};

TEST_F(CommandPaletteViewTest, SourceStripShowsEightyUnitsAndHostileTextSafely) {
    struct Case {
        QString captured;
        QString shown;
    };
    const QString eighty(80, u'x');
    // Exactly 80 units are shown whole, while 81 become the first 80 plus three dots, as do ten
    // million. The last text holds a null character, a line break and a right-to-left override and
    // must come through unchanged; its length of 10 is passed explicitly so that the null does not
    // end the string.
    const Case cases[] = {
        {eighty, eighty},
        {eighty + u'y', eighty + QStringLiteral("...")},
        {QString(10 * 1024 * 1024, u'a'), QString(80, u'a') + QStringLiteral("...")},
        {QString::fromUtf16(u"a\0b\nc\u202Eevil", 10), QString::fromUtf16(u"a\0b\nc\u202Eevil", 10)},
    };
    for (const Case& c : cases) {
        open(c.captured);
        EXPECT_EQ(m_view->sourceStrip()->shownText(), c.shown);
        EXPECT_EQ(m_view->sourceStrip()->property("empty").toBool(), false);
        m_view->sourceStrip()->repaint(); // control characters and sizes paint without trouble
    }
    // With nothing captured the strip sets its "empty" property and shows a hint in place of the
    // text.
    open(QString());
    EXPECT_TRUE(m_view->sourceStrip()->property("empty").toBool());
    EXPECT_EQ(m_view->sourceStrip()->shownText(),
              QStringLiteral("No text captured — select text in the source app and try again."));
}

TEST_F(CommandPaletteViewTest, APressAnywhereInThePaletteKeepsTypingInTheSearchField) {
    open(QStringLiteral("getUserProfile"));
    // Running a transform brings up the preview, whose body is one of the widgets pressed below.
    QTest::keyClicks(search(), QStringLiteral("upper"));
    QTest::keyClick(search(), Qt::Key_Return);
    ASSERT_TRUE(m_view->preview()->isVisible());
    QWidget* const pressed[] = {m_view->headerStrip(), m_view->sourceStrip(), m_view->resizeHandle(),
                                m_view->preview()->body()->viewport()};
    for (QWidget* target : pressed) {
        // Cleared in each round, so the comparison sees only what was typed after this press.
        search()->clear();
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(4, 4));
        // The keys go to whichever widget holds the focus, not to the search field directly. A
        // press that moved the focus would therefore send the letters elsewhere and fail the
        // check.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("snake"));
        EXPECT_EQ(search()->text(), QStringLiteral("snake")) << target->metaObject()->className();
        EXPECT_TRUE(search()->hasFocus()) << target->metaObject()->className();
    }
}

TEST_F(CommandPaletteViewTest, ChainTrailChipsAndHints) {
    open(QStringLiteral("hello world"));
    EXPECT_FALSE(m_view->chainTrail()->isVisible());
    QTest::keyClicks(search(), QStringLiteral("uppercase"));
    // Return runs the selected transform and leaves a ready preview; Tab then takes that result as
    // the next input, which adds the step and its chip.
    QTest::keyClick(search(), Qt::Key_Return);
    QTest::keyClick(search(), Qt::Key_Tab);
    EXPECT_TRUE(search()->hasFocus()) << "Tab chains; it never moves the focus";
    ASSERT_TRUE(m_view->chainTrail()->isVisible());
    ASSERT_EQ(m_view->chainTrail()->chips().size(), 1);
    StepChip* chip = m_view->chainTrail()->chips()[0];
    EXPECT_TRUE(chip->isApplied());
    EXPECT_TRUE(chip->isCurrent());
    EXPECT_EQ(chip->toolTip(), QStringLiteral("UPPERCASE"));
    EXPECT_EQ(m_view->chainTrail()->hintLabel()->text(), QStringLiteral("Ctrl+Enter accept · Ctrl+Z undo"));

    QTest::keyClick(search(), Qt::Key_Z, Qt::ControlModifier);
    // The chip fetched before the undo is read again, so the trail has to keep the same widget and
    // update it in place.
    EXPECT_FALSE(chip->isApplied());
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Redo to “UPPERCASE”"));
    EXPECT_EQ(m_view->chainTrail()->hintLabel()->text(), QStringLiteral("Ctrl+Enter accept · Ctrl+Y redo"));
    // A single step can be undone or redone but not both at once, so the mixed hint is checked by
    // calling the static function directly.
    EXPECT_EQ(PaletteChainTrail::hintText(3, 1), QStringLiteral("Ctrl+Enter accept · Ctrl+Z undo · Ctrl+Y redo"));

    // The redo puts the first step back, so the second one is added on top of it and the trail has
    // two chips.
    QTest::keyClick(search(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClicks(search(), QStringLiteral("snake"));
    QTest::keyClick(search(), Qt::Key_Return);
    QTest::keyClick(search(), Qt::Key_Tab);
    ASSERT_EQ(m_view->chainTrail()->chips().size(), 2);
    EXPECT_EQ(m_view->chainTrail()->chips()[0]->toolTip(), QStringLiteral("Undo to “UPPERCASE”"));
    // A click on the first chip jumps back to it.
    QTest::mouseClick(m_view->chainTrail()->chips()[0], Qt::LeftButton);
    // The cursor counts the applied steps: at 1 the working text is the output of the first step,
    // and the back button then goes on to the original text.
    EXPECT_EQ(m_controller->chain().cursor(), 1);
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("HELLO WORLD"));
    QTest::mouseClick(m_view->chainTrail()->backButton(), Qt::LeftButton);
    EXPECT_EQ(m_state->paletteWorkingText().value(), QStringLiteral("hello world"));
}

TEST_F(CommandPaletteViewTest, PreviewShowsGeneratingThenTextThenErrorOnly) {
    open(QStringLiteral("hi"));
    QTest::keyClicks(search(), QStringLiteral("formal"));
    QTest::keyClick(search(), Qt::Key_Return);
    PaletteResultPreview* preview = m_view->preview();
    ASSERT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->generatingLabel()->isVisible());
    EXPECT_EQ(preview->generatingLabel()->text(), QStringLiteral("Generating…"));
    EXPECT_TRUE(preview->progress()->isVisible());
    EXPECT_FALSE(preview->chainButton()->isVisible());
    EXPECT_EQ(preview->footer()->text(), QStringLiteral("Streaming result… · Esc to cancel"));

    FakeRunStream* run = m_fakes.lastRun();
    ASSERT_TRUE(run);
    // Each output carries the whole text so far, not just the new piece: "Good" followed by "Good
    // day" must show "Good day", not both joined.
    Q_EMIT run->output(QStringLiteral("Good"));
    Q_EMIT run->output(QStringLiteral("Good day"));
    Q_EMIT run->finished();
    // Received text can wait to be drawn, so it is pushed into the widget before it is compared.
    preview->flushText();
    EXPECT_EQ(preview->shownText(), QStringLiteral("Good day"));
    EXPECT_TRUE(preview->chainButton()->isVisible());
    EXPECT_FALSE(preview->progress()->isVisible());
    EXPECT_EQ(preview->footer()->text(),
              QStringLiteral("Enter to accept · Tab to chain · Ctrl+Z to discard · Esc to cancel"));

    // Return on a finished preview would accept it. Moving the selection away and back drops that
    // preview, so the next Return starts a second run of the same transform.
    QTest::keyClick(search(), Qt::Key_Down);
    QTest::keyClick(search(), Qt::Key_Up);
    QTest::keyClick(search(), Qt::Key_Return);
    // Fetched again, because the earlier pointer belongs to the run that has already finished.
    run = m_fakes.lastRun();
    Q_EMIT run->output(QStringLiteral("half"));
    // A failure after partial output: the error takes over, and the footer and the chain button
    // disappear although some text had arrived.
    Q_EMIT run->failed(QStringLiteral("Network error: connection closed"));
    EXPECT_EQ(preview->errorLabel()->text(), QStringLiteral("Network error: connection closed"));
    EXPECT_TRUE(preview->errorLabel()->isVisible());
    EXPECT_FALSE(preview->footer()->isVisible());
    EXPECT_FALSE(preview->chainButton()->isVisible());
    EXPECT_TRUE(preview->property("failed").toBool());
}

TEST_F(CommandPaletteViewTest, StreamedTextIsAppendedNotReplaced) {
    open(QStringLiteral("hi"));
    QTest::keyClicks(search(), QStringLiteral("formal"));
    QTest::keyClick(search(), Qt::Key_Return);
    FakeRunStream* run = m_fakes.lastRun();
    ASSERT_TRUE(run);
    QPlainTextEdit* body = m_view->preview()->body();
    int replacedFromStart = 0;
    // Setting the whole text again shows up as a change at position 0 that removes characters. The
    // first insertion into the empty document also starts at 0 but removes nothing, so it is not
    // counted.
    QObject::connect(body->document(), &QTextDocument::contentsChange, [&](int position, int removed, int) {
        if (position == 0 && removed > 0)
            ++replacedFromStart;
    });
    QString whole;
    for (int i = 0; i < 300; ++i) {
        whole += QStringLiteral("chunk %1 with a line break\n").arg(i);
        Q_EMIT run->output(whole);
        // True for 43 of the 300 rounds (0, 7, up to 294), so up to seven outputs pile up between
        // flushes and a flush has to append their joined tail.
        if (i % 7 == 0)
            m_view->preview()->flushText(); // frames in between some chunks
    }
    // The last five outputs, 295 to 299, came after the last flush in the loop.
    m_view->preview()->flushText();
    EXPECT_EQ(m_view->preview()->shownText(), whole);
    EXPECT_EQ(replacedFromStart, 0) << "the whole text was set again";
}

TEST_F(CommandPaletteViewTest, AHugeResultShowsItsBeginningAndAcceptsTheWhole) {
    open(QStringLiteral("hi"));
    QTest::keyClicks(search(), QStringLiteral("formal"));
    QTest::keyClick(search(), Qt::Key_Return);
    FakeRunStream* run = m_fakes.lastRun();
    ASSERT_TRUE(run);
    // 5000 units over the display limit, so the cut in the preview can be told apart from the full
    // result that is delivered.
    const QString huge = QString(StreamingTextView::kMaxShownUnits + 5000, u'a');
    Q_EMIT run->output(huge);
    Q_EMIT run->finished();
    m_view->preview()->flushText();
    EXPECT_EQ(m_view->preview()->shownText().size(), StreamingTextView::kMaxShownUnits);
    EXPECT_TRUE(m_view->preview()->truncationLabel()->isVisible());
    QTest::keyClick(search(), Qt::Key_Return);
    // Delivery may finish only after Return has been handled, so the test waits for it before
    // reading the last entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_fakes.delivered.isEmpty(); }, 2000));
    EXPECT_EQ(m_fakes.delivered.last().size(), huge.size()) << "accepting pastes all of it";
}

TEST_F(CommandPaletteViewTest, SelectionScrollsIntoViewAndClicksSelect) {
    open(QStringLiteral("text"));
    PaletteTransformList* list = m_view->transformList();
    QScrollBar* bar = list->view().verticalScrollBar();
    const int viewport = list->view().viewport()->height();
    // The selection starts at row 0, so twelve presses reach row 12.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(search(), Qt::Key_Down);
    // The bar may take some time to arrive, so the test waits until it rests on its target.
    // Requiring a value above 0 rules out a match before any scrolling has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == list->scrollTarget() && bar->value() > 0; }, 2000));
    // The top of row 12 plus 56 is its bottom edge, and taking off the viewport height gives the
    // scroll value that places this edge at the bottom. With a top at 700 and a viewport of 300,
    // say, that would be 456.
    EXPECT_EQ(bar->value(), PaletteTransformListModel::entryOffset(12, 0) + 56 - viewport)
        << "the bottom edge meets the bottom of the viewport";
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(search(), Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 2000));

    // Rows count from 0, so index 2 is the third. The list is back at the top here, which keeps
    // that row in view, and visualRect() is in viewport coordinates, just what the click on the
    // viewport needs.
    const QModelIndex third = list->model().index(2);
    QTest::mouseClick(list->view().viewport(), Qt::LeftButton, {}, list->view().visualRect(third).center());
    EXPECT_EQ(m_controller->selectedIndex(), 2);
    EXPECT_TRUE(m_controller->previewTransform()) << "a click runs the row";
}

TEST_F(CommandPaletteViewTest, VimModeBadgeAndHint) {
    // Switched on before opening, so the palette starts in normal mode.
    m_state->appSettings().setVimModeEnabled(true);
    open(QStringLiteral("text"));
    EXPECT_TRUE(m_view->hasFocus()) << "normal mode holds the focus on the palette";
    EXPECT_EQ(m_view->searchField()->badge()->text(), QStringLiteral("NORMAL"));
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Press i to search · j / k to move · Enter to apply"));
    // Sent to the palette itself, which holds the focus in normal mode. Two presses move the
    // selection from 0 to 2.
    QTest::keyClick(m_view.get(), Qt::Key_J);
    QTest::keyClick(m_view.get(), Qt::Key_J);
    EXPECT_EQ(m_controller->selectedIndex(), 2);
    QTest::keyClick(m_view.get(), Qt::Key_I);
    EXPECT_TRUE(search()->hasFocus());
    EXPECT_EQ(m_view->searchField()->badge()->text(), QStringLiteral("INSERT"));
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Search transforms..."));
    // The same letters that moved the selection above must now end up as text.
    QTest::keyClicks(search(), QStringLiteral("jk"));
    EXPECT_EQ(search()->text(), QStringLiteral("jk")) << "letters are typed in insert mode";
    // In insert mode Escape only returns to normal mode; the palette stays open and takes the
    // focus back.
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_TRUE(m_view->hasFocus());
    // Switched off while in normal mode, when the search field has no focus; it must get it back
    // without another key.
    m_state->appSettings().setVimModeEnabled(false);
    EXPECT_TRUE(search()->hasFocus());
    EXPECT_FALSE(m_view->searchField()->badge()->isVisible());
}

TEST_F(CommandPaletteViewTest, EveryReachableControlHasAnAccessibleName) {
    open(QStringLiteral("text"));
    QTest::keyClicks(search(), QStringLiteral("uppercase"));
    QTest::keyClick(search(), Qt::Key_Return);
    QTest::keyClick(search(), Qt::Key_Tab);
    QTest::keyClick(search(), Qt::Key_Return); // a ready preview on top of the chain
    // findChildren also returns hidden buttons, so these need a name even while they are not
    // shown.
    for (QAbstractButton* button : m_view->findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty())
            << button->metaObject()->className() << " " << button->objectName().toStdString();
    for (QWidget* widget : m_view->findChildren<QWidget*>()) {
        // Other widgets count only if they can take the focus and are visible at the moment, which
        // is why the preview and the chain were brought up first.
        if (widget->focusPolicy() != Qt::NoFocus && widget->isVisible()) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
        }
    }
    EXPECT_FALSE(m_view->transformList()->view().accessibleName().isEmpty());
    EXPECT_EQ(m_view->preview()->chainButton()->accessibleName(), QStringLiteral("Use as next input  (Tab)"));
}

TEST(TransformArgumentDialogTest, RunNeedsTextAndTheArgumentComesBackTrimmed) {
    TransformArgumentDialog dialog(QStringLiteral("Custom Instruction"), QStringLiteral("Instruction"),
                                   QStringLiteral("e.g. shorter"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.runButton()->isEnabled());
    // Blanks count as no text, so neither the button nor Return may run the dialog.
    QTest::keyClicks(dialog.field(), QStringLiteral("   "));
    EXPECT_FALSE(dialog.runButton()->isEnabled()) << "blanks only";
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Enter on blanks keeps the dialog open";
    // The three blanks typed earlier are still in the field, so the argument has to be trimmed at
    // both ends.
    QTest::keyClicks(dialog.field(), QStringLiteral("make it short  "));
    EXPECT_TRUE(dialog.runButton()->isEnabled());
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.argument(), QStringLiteral("make it short"));
}

TEST(TransformArgumentDialogTest, CancelResolvesToNone) {
    // The outer optional tells whether the dialog has answered at all, the inner one whether the
    // answer holds text. Cancelling gives a set outer value with an empty inner one.
    std::optional<std::optional<QString>> answer;
    // The result goes through a parameter and not a capture: parameters are kept in the coroutine
    // frame, while captures would die with the temporary lambda at the end of this statement. The
    // task starts at once and goes on after its returned object is dropped.
    [](std::optional<std::optional<QString>>& out) -> QCoro::Task<> {
        out = co_await showTransformArgumentDialog(nullptr, QStringLiteral("Translate to…"), QStringLiteral("Language"),
                                                   QStringLiteral("e.g. Klingon"));
    }(answer);
    QPushButton* cancel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The function creates the dialog itself and hands out no pointer, so the test looks
            // for it among the top-level windows.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<TransformArgumentDialog*>(w); d && d->isVisible())
                    cancel = d->cancelButton();
            return cancel != nullptr;
        },
        2000));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The coroutine may resume only after the click has returned, so the answer is waited for
    // before it is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_FALSE(answer->has_value());
}

} // namespace
