// Perf log of the full-window editor's UI-thread work, offscreen (no display
// needed): a keystroke in the navigator's search until the list is
// repainted, a keystroke in a 5 MB input until the editor is repainted, a
// 10 MB paste, long single lines, and building and painting the whole screen. Prints figures;
// asserts nothing.
//
//   QT_QPA_PLATFORM=offscreen ./build-release/bench/editor_bench

#include "support/fake_editor_collaborators.h"

#include "bench_support.h"

#include "desktop/app_action_collection.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/custom_presets_notifier.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/editor/full_window_controller.h"
#include "ui/editor/full_window_screen.h"
#include "ui/editor/navigator_panel.h"
#include "ui/editor/text_input_pane.h"
#include "ui/editor/text_stats_counter.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::ms;
using bench::percentile;

// The editor screen with the state and collaborators it needs, built once and shared by the
// measurements below.
struct Editor {
    explicit Editor(const QString& dir) {
        state = bench::makeAppState(dir);
        theme = bench::makeLightTheme(*state);
        bench::addCustomPresets(*state, 30);
        // The custom group is opened so that the 30 presets added above can appear as rows.
        state->expandedGroups().setExpanded({QStringLiteral("caseConversion"), QStringLiteral("custom")});
        QElapsedTimer timer;
        // Starts after the state, theme and presets are ready, so the printed figure covers the
        // controller, the screen, the wait for the window and the first paint.
        timer.start();
        controller = std::make_unique<FullWindowController>(
            FullWindowController::Holders{state->filteredTransforms(), state->searchQuery(), state->expandedGroups(),
                                          state->pinnedTransforms(), state->selectedTransformId(), state->appSettings(),
                                          captured, state->appMode()},
            fakes);
        screen = std::make_unique<FullWindowScreen>(*controller, actions);
        screen->resize(1000, 700);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            std::printf("the editor was not exposed; figures include no painting\n");
        // repaint() draws before it returns, whereas update() would leave the painting to the
        // event loop, outside the timer.
        screen->repaint();
        std::printf("editor built, shown and painted: %.1f ms\n", ms(timer.nsecsElapsed()));
    }

    // Declaration order matters. The notifier, fakes and actions exist before the constructor body
    // passes them on, and destruction runs backwards: the screen goes before its controller, and
    // both before the collaborators, theme and state.
    std::unique_ptr<AppState> state;
    std::unique_ptr<ThemeManager> theme;
    PaletteWorkingTextNotifier captured;
    FakeEditorCollaborators fakes;
    AppActionCollection actions{AppActionCollection::Options{true, false, false}};
    std::unique_ptr<FullWindowController> controller;
    std::unique_ptr<FullWindowScreen> screen;
};

// The four words have 48 characters, so 25 rounds give 1200 samples; p99 is the sample at index
// 1188 and p = 1.0 is clamped to the last, the maximum. Clearing the field and the controller's
// search happens between words, outside the timed part.
void searchKeystrokes(Editor& e) {
    QLineEdit* search = e.screen->navigator()->searchField();
    QWidget* viewport = e.screen->navigator()->list()->viewport();
    search->setFocus();
    const QStringList words = {QStringLiteral("snake case"), QStringLiteral("preset letters"),
                               QStringLiteral("base64 encode"), QStringLiteral("make formal")};
    const std::vector<qint64> samples =
        bench::timeKeystrokes(search, viewport, words, 25, [&e] { e.controller->clearSearch(); });
    std::printf("navigator search keystroke -> list repainted (%d transforms, %zu keystrokes): p50 %.2f ms, "
                "p99 %.2f ms, max %.2f ms\n",
                int(e.state->filteredTransforms().value().size()), samples.size(), percentile(samples, 0.5),
                percentile(samples, 0.99), percentile(samples, 1.0));
}

// Sets the text directly, without the clipboard, then measures typing into it. The same pane
// serves one case after another, so the calls must run in turn.
void largeInputKeystrokes(Editor& e, const QString& label, const QString& text) {
    TextInputPane& pane = *e.screen->inputPane();
    QElapsedTimer timer;
    timer.start();
    pane.setText(text);
    pane.editor()->viewport()->repaint();
    const qint64 paste = timer.nsecsElapsed();
    // Handles events queued by setting the text, so that their cost does not land in the first
    // keystroke sample.
    QApplication::processEvents();
    pane.editor()->setFocus();
    std::vector<qint64> samples;
    for (int i = 0; i < 200; ++i) {
        timer.start();
        // Types the letters a to z in a cycle; i = 26 is "a" again.
        QTest::keyClick(pane.editor(), 'a' + i % 26);
        pane.editor()->viewport()->repaint();
        samples.push_back(timer.nsecsElapsed());
    }
    // Restarted after the last key. qWaitFor() keeps the event loop running while it polls, which
    // lets pending work complete; after a timeout the figure printed below is roughly the 10 s
    // limit, not a finishing time.
    timer.start();
    if (!QTest::qWaitFor([&] { return !pane.statsCounter().isPending(); }, 10000))
        std::printf("(the statistics did not follow within 10 s)\n");
    std::printf("%s: set and painted %.1f ms; keystroke -> repainted p50 %.2f ms, p99 %.2f ms, max %.2f ms; "
                "statistics followed %.0f ms after the last key\n",
                qPrintable(label), ms(paste), percentile(samples, 0.5), percentile(samples, 0.99),
                percentile(samples, 1.0), ms(timer.nsecsElapsed()));
}

} // namespace

// The locals are destroyed in reverse: the editor's widgets before the application object they
// need, and the temporary folder last, after the state that was given paths in it.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    const std::unique_ptr<QApplication> app = bench::makeApplication(argc, argv, dir.path());
    Editor editor(dir.path());
    searchKeystrokes(editor);
    QString lines;
    // 79 letters and a newline make 80 characters, so the 5 MB text is exactly 65,536 lines and
    // the 10 MB one 131,072. The text is ASCII, so characters equal UTF-8 bytes.
    const QString line = QString(79, u'x') + u'\n';
    while (lines.size() < 5 * 1024 * 1024)
        lines += line;
    largeInputKeystrokes(editor, QStringLiteral("5 MB input in 80-character lines"), lines);
    QString tenMegabytes;
    while (tenMegabytes.size() < 10 * 1024 * 1024)
        tenMegabytes += line;
    largeInputKeystrokes(editor, QStringLiteral("10 MB paste in 80-character lines"), tenMegabytes);
    largeInputKeystrokes(editor, QStringLiteral("100 KB without a break on one line"), QString(100 * 1024, u'y'));
    // 8533 repeats of 12 characters give 102,396, just under the 102,400 of the case above. The
    // length is nearly the same, but here the spaces offer places to wrap.
    largeInputKeystrokes(editor, QStringLiteral("100 KB of prose on one line"),
                         QStringLiteral("lorem ipsum ").repeated(8533));
    // The same length as the first case, but as a single line, which shows what line length costs
    // apart from text size.
    largeInputKeystrokes(editor, QStringLiteral("5 MB on one line"), QString(5 * 1024 * 1024, u'y'));
    return 0;
}
