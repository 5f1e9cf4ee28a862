// Perf log of the command palette's UI-thread work, offscreen (no display
// needed): a keystroke in the search field until the list is repainted, a
// streamed 1-4 MB AI reply in 4 KB chunks, and a 10 MB captured text opened
// and transformed. Prints figures; asserts nothing.
//
//   QT_QPA_PLATFORM=offscreen ./build-release/bench/palette_bench

#include "../tests/support/fake_palette_collaborators.h"

#include "bench_support.h"

#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/captured_text_notifier.h"
#include "state/custom_presets_notifier.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/persisted_id_set_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/palette/command_palette_view.h"
#include "ui/palette/palette_controller.h"
#include "ui/palette/palette_result_preview.h"
#include "ui/palette/palette_source_strip.h"
#include "ui/palette/palette_transform_list.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::ms;
using bench::percentile;

// A shown palette with its own state and fake collaborators. Each measurement gets a fresh one, so
// presets, text and searches from one do not affect the next.
struct Palette {
    explicit Palette(const QString& dir) {
        state = bench::makeAppState(dir);
        theme = bench::makeLightTheme(*state);
        controller = std::make_unique<PaletteController>(
            PaletteController::Holders{state->paletteTransforms(), state->searchQuery(), state->capturedText(),
                                       state->paletteWorkingText(), state->appSettings(), state->appMode(),
                                       state->selectedTransformId(), state->expandedGroups()},
            fakes);
        view = std::make_unique<CommandPaletteView>(*controller, state->paletteTransforms());
        view->resize(550, 450);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            std::printf("the palette was not exposed; figures include no painting\n");
    }
    // openForCapture() is passed nothing, so the text and the mode must already be in the state's
    // holders, which the controller was given when it was built.
    void open(const QString& text) {
        state->capturedText().set(text);
        state->appMode().setMode(AppMode::palette);
        controller->openForCapture();
    }

    // Destroyed from the bottom up: the view before the controller it refers to, then the fakes,
    // the theme and the state.
    std::unique_ptr<AppState> state;
    std::unique_ptr<ThemeManager> theme;
    FakeCollaborators fakes;
    std::unique_ptr<PaletteController> controller;
    std::unique_ptr<CommandPaletteView> view;
};

void keystrokes(Palette& p) {
    bench::addCustomPresets(*p.state, 30);
    p.open(QStringLiteral("some selected text"));
    // Found by object name; the string must match the name set in the view, or findChild() returns
    // null.
    QLineEdit* search = p.view->findChild<QLineEdit*>(QStringLiteral("paletteSearchField"));
    QWidget* viewport = p.view->transformList()->view().viewport();
    const QStringList words = {QStringLiteral("snake case"), QStringLiteral("preset letters"),
                               QStringLiteral("base64 encode"), QStringLiteral("make formal")};
    // 48 characters over 25 rounds make 1200 samples. The callback resets the controller's search
    // after each word, outside the timed part.
    const std::vector<qint64> samples =
        bench::timeKeystrokes(search, viewport, words, 25, [&p] { p.controller->onSearchChanged(QString()); });
    std::printf("keystroke -> list repainted (%d transforms, %zu keystrokes): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                int(p.state->allTransforms().value().size()), samples.size(), percentile(samples, 0.5),
                percentile(samples, 0.99), percentile(samples, 1.0));
}

// Plays the part of the AI provider: Return starts a run on the fake, and the loop then emits that
// run's output by hand.
void streaming(Palette& p, int megabytes) {
    p.open(QStringLiteral("write me a long story"));
    p.controller->onSearchChanged(QStringLiteral("formal"));
    p.controller->handleKeyPress(Qt::Key_Return, Qt::NoModifier, false);
    // Fetched after Return, since that key press is what starts the run.
    FakeRunStream* run = p.fakes.lastRun();
    const QString chunk = QString(4095, u'x') + u'\n';
    // The signal carries the reply so far, not just the new chunk, so later steps handle ever
    // longer text.
    QString whole;
    qint64 total = 0;
    qint64 worst = 0;
    QElapsedTimer timer;
    // This is half the number of steps, and the loop doubles it: 1 MB gives 128, so 256 steps of
    // 4096 characters, which is 1,048,576.
    const int chunks = megabytes * 1024 * 1024 / (4096 * 2); // 4 KB of UTF-8 each: 4096 code units ~ 4 KB
    for (int i = 0; i < chunks * 2; ++i) {
        whole += chunk;
        // Started after the append, so building the test text is not charged to the UI thread.
        timer.start();
        Q_EMIT run->output(whole);
        // Worst case: a frame after every chunk.
        p.view->preview()->flushText();
        p.view->preview()->repaint();
        const qint64 spent = timer.nsecsElapsed();
        total += spent;
        worst = std::max(worst, spent);
    }
    // The finishing step counts towards the total but not towards the longest step, which covers
    // the chunks alone.
    timer.start();
    Q_EMIT run->finished();
    p.view->repaint();
    total += timer.nsecsElapsed();
    std::printf("%d MB reply in 4 KB chunks (a frame per chunk): UI thread %.1f ms in all, longest step %.2f ms\n",
                megabytes, ms(total), ms(worst));
    p.controller->handleKeyPress(Qt::Key_Escape, Qt::NoModifier, false);
}

// Measures two things on one 10,485,760-character text: opening the palette with it, then running
// a local transform on it.
void hugeCapture(Palette& p) {
    const QString text = QString(10 * 1024 * 1024 - 1, u'a') + u'b';
    QElapsedTimer timer;
    timer.start();
    p.open(text);
    p.view->repaint();
    std::printf("10 MB captured text: palette state set and painted in %.1f ms (strip shows %d units)\n",
                ms(timer.nsecsElapsed()), int(p.view->sourceStrip()->shownText().size()));
    // The search is set before the timer restarts, so filtering the list is not part of the run's
    // figure.
    p.controller->onSearchChanged(QStringLiteral("uppercase"));
    timer.start();
    p.controller->handleKeyPress(Qt::Key_Return, Qt::NoModifier, false);
    // Reads the timer without stopping it, so the second figure printed below includes this one.
    const qint64 run = timer.nsecsElapsed();
    // Flushed before the repaint, as in the streaming loop, so that the painted frame has the new
    // text.
    p.view->preview()->flushText();
    p.view->repaint();
    std::printf("10 MB local transform (UPPERCASE): run %.1f ms, preview shown %.1f ms after Enter\n", ms(run),
                ms(timer.nsecsElapsed()));
}

} // namespace

// The application outlives the palettes, whose widgets need it.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    const std::unique_ptr<QApplication> app = bench::makeApplication(argc, argv, dir.path());
    {
        Palette p(dir.path());
        keystrokes(p);
    }
    for (int mb : {1, 2, 4}) {
        // Declared before the palette, so the folder is removed after the state that was given
        // paths in it is gone.
        QTemporaryDir each;
        Palette p(each.path());
        streaming(p, mb);
    }
    {
        QTemporaryDir each;
        Palette p(each.path());
        hugeCapture(p);
    }
    return 0;
}
