// The application controller with recording fakes behind every desktop
// facility, a fake clock, a real preference file and a real SQLite history.

#include "support/await_task.h"
#include "support/fake_accessibility_service.h"
#include "support/fake_clipboard_sequence.h"
#include "support/fake_clock.h"
#include "support/fake_global_hotkey.h"
#include "support/fake_keystroke_simulator.h"
#include "support/fake_keystroke_target.h"
#include "support/fake_primary_selection.h"
#include "support/fake_screen_info.h"
#include "support/fake_startup_service.h"
#include "support/fake_url_opener.h"
#include "support/test_app_state.h"

#include "app/desktop/single_instance.h"
#include "app/desktop/single_instance_client.h"
#include "app/desktop/tandry_text_app.h"
#include "core/database/daos/history_dao.h"
#include "desktop/app_actions.h"
#include "desktop/capture_flow.h"
#include "desktop/hotkey_service.h"
#include "desktop/result_delivery.h"
#include "desktop/window_service.h"
#include "platform/window_hints.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/captured_text_notifier.h"
#include "state/custom_presets_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/recent_history_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "ui/dialogs/update_check_dialogs.h"
#include "ui/palette/command_palette_view.h"
#include "ui/palette/palette_controller.h"
#include "ui/palette/palette_source_strip.h"
#include "ui/shell/root_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QDialog>
#include <QFile>
#include <QFuture>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace std::chrono_literals;

// Does nothing with the hints, so the tests do not depend on what a window manager makes of them.
class NoWindowHints final : public WindowHints {
public:
    void setSkipTaskbar(QWindow&, bool) override {}
    void setKeepAbove(QWindow&, bool) override {}
};

// Builds Ctrl+Alt plus the key with the given HID usage, for example 0x04 for A or 0x18 for U. The
// usage is combined with the keyboard page by a bitwise or, so it must fit below the page bits.
HotkeyChord chordFor(quint32 usage) {
    return HotkeyChord::create(KeyboardKey::physical(kHidKeyboardPage | usage),
                               QList<HotkeyModifier>{HotkeyModifier::control, HotkeyModifier::alt});
}

// Keeps one temporary profile for a whole test while launch() rebuilds the state and the
// controller over it. Settings saved in one launch are therefore read by the next, which is how
// the tests imitate restarts. The fakes are new after each launch, so whatever a test sets on them
// has to be set again.
class TandryTextAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // A known text to look for later: a capture or paste that borrows the clipboard has to put
        // it back.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
    }

    void TearDown() override {
        // The controller holds on to the state it was built with, so it has to go first.
        m_app.reset();
        m_state.reset();
    }

    // A fresh run of the program over the same profile.
    void launch(const QStringList& arguments = {}) {
        // The old run is torn down completely before a new one opens the same profile, in the same
        // order as in TearDown().
        m_app.reset();
        m_state.reset();
        // No update checks: a check still in flight when a test ends would
        // never complete.
        if (!QFile::exists(m_dir.filePath(QStringLiteral("preferences.json")))) {
            // Written just when the file is missing, so later launches keep what the program
            // saved, such as the prompt count. The end of the block closes the file and flushes it
            // before the state is created.
            QFile prefs(m_dir.filePath(QStringLiteral("preferences.json")));
            ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
            prefs.write(R"({"auto_update_check_enabled":false})");
        }
        auto clock = std::make_unique<FakeClock>();
        // The raw pointer is taken before the ownership moves away; the fakes below follow the
        // same pattern.
        m_clock = clock.get();
        // The release origin names a port on the local machine where no feed is expected to
        // answer, so the manual update check fails quickly without using the network.
        m_state =
            makeTestAppState(m_dir, {.releaseOrigin = QStringLiteral("http://127.0.0.1:9"), .clock = std::move(clock)});

        TandryTextApp::Platform platform;
        auto hotkeys = std::make_unique<FakeGlobalHotkey>();
        m_hotkeys = hotkeys.get();
        platform.globalHotkey = std::move(hotkeys);
        auto simulator = std::make_unique<FakeKeystrokeSimulator>();
        m_simulator = simulator.get();
        auto sequence = std::make_unique<FakeClipboardSequence>();
        m_sequence = sequence.get();
        auto target = std::make_unique<FakeKeystrokeTarget>();
        // Window 77 has the focus for the capture and the paste side alike. Tests for terminals
        // give this id a window class and make it the holder of PRIMARY.
        target->active = 77;
        target->classes = m_windowClasses;
        auto primary = std::make_unique<FakePrimarySelection>();
        m_capturePrimary = primary.get();
        // Capturing and pasting get separate sets of fakes, so a test can tell the keys sent to
        // copy from those sent to paste.
        platform.captureBackends = {std::move(simulator), std::move(sequence), std::move(target), std::move(primary)};
        auto pasteSimulator = std::make_unique<FakeKeystrokeSimulator>();
        m_pasteSimulator = pasteSimulator.get();
        auto pasteTarget = std::make_unique<FakeKeystrokeTarget>();
        pasteTarget->active = 77;
        pasteTarget->classes = m_windowClasses;
        auto pastePrimary = std::make_unique<FakePrimarySelection>();
        m_pastePrimary = pastePrimary.get();
        platform.pasteBackends = {std::move(pasteSimulator), std::make_unique<FakeClipboardSequence>(),
                                  std::move(pasteTarget), std::move(pastePrimary)};
        // Short times keep the tests quick. A capture that brings nothing gives up after 200 ms,
        // and the clipboard is restored 20 ms after a paste, which the 60 ms waits in the tests
        // leave room for.
        platform.clipboardTiming.captureTimeout = 200ms;
        platform.clipboardTiming.restoreDelay = 20ms;
        platform.clipboardTiming.pasteDelay = 5ms;
        auto startup = std::make_unique<FakeStartupService>();
        m_startup = startup.get();
        startup->supported = m_launchAtLoginSupported;
        startup->enabled = m_launchAtLoginEnabled;
        platform.startup = std::move(startup);
        platform.accessibility = std::make_unique<FakeAccessibilityService>();
        auto screens = std::make_unique<FakeScreenInfo>();
        screens->displayList = {DisplayInfo{QRect(0, 0, 1920, 1080), QPoint(0, 0), QSize(1920, 1040)}};
        screens->pointer = QPoint(100, 100);
        platform.screens = std::move(screens);
        platform.windowHints = std::make_unique<NoWindowHints>();
        platform.urls = std::make_unique<RecordingUrlOpener>();
        platform.withTray = false;
        platform.throughXWayland = m_throughXWayland;
        m_app = std::make_unique<TandryTextApp>(*m_state, arguments, std::move(platform));
        if (m_withPromptDialog) {
            AppActions::Dialogs dialogs;
            dialogs.launchAtLoginPrompt = [this](QWidget*) -> QCoro::Task<std::optional<LaunchAtLoginChoice>> {
                ++m_promptsShown;
                co_return std::nullopt;
            };
            m_app->actions().setDialogs(std::move(dialogs));
        }
        m_app->start();
        // Let the hotkey registrations and the first-frame work run.
        QTest::qWait(30);
    }

    // The focused program "copies" `selection` when asked to.
    void selectInSourceApp(const QString& selection) {
        // Runs when the simulator sends the copy keys. New clipboard content goes together with a
        // bump of the sequence; an empty selection changes neither. The handler sits on the
        // current fake, so this must be called after launch().
        m_simulator->onCopy = [this, selection] {
            if (selection.isEmpty())
                return; // nothing selected: the program copies nothing
            QGuiApplication::clipboard()->setText(selection);
            m_sequence->bump();
        };
    }

    // Presses the chord from the settings, or the default chord when none is stored. The result is
    // false when no registration took the press.
    bool pressPalette() {
        return m_hotkeys->press(m_state->appSettings().value().hotkey.value_or(HotkeyChord::defaultChord())) > 0;
    }

    // Members are destroyed in reverse order, so the folder outlives the state and the controller,
    // which work with files in it.
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<TandryTextApp> m_app;
    // This pointer and the other raw ones own nothing: the objects belong to m_state or m_app, so
    // the pointers are valid from one launch() until the next or until TearDown().
    FakeClock* m_clock = nullptr;
    FakeGlobalHotkey* m_hotkeys = nullptr;
    FakeKeystrokeSimulator* m_simulator = nullptr;
    FakeKeystrokeSimulator* m_pasteSimulator = nullptr;
    FakeClipboardSequence* m_sequence = nullptr;
    FakePrimarySelection* m_capturePrimary = nullptr;
    FakePrimarySelection* m_pastePrimary = nullptr;
    // WM_CLASS of the focused window (77) and others, for the next launch.
    std::map<KeystrokeTarget::WindowId, WindowClass> m_windowClasses;
    FakeStartupService* m_startup = nullptr;
    // This and the other switches are read inside launch(), so changing one has no effect on a run
    // that has already started.
    bool m_launchAtLoginSupported = true;
    bool m_launchAtLoginEnabled = false;
    bool m_withPromptDialog = true;
    // Not reset by launch(), so it adds up over all starts of a test and can be compared with the
    // count saved in the settings.
    int m_promptsShown = 0;
    bool m_throughXWayland = false;
};

// Collects the log messages of its lifetime.
class LogCapture {
public:
    LogCapture() {
        // Drops what an earlier object collected, since the static list outlives it.
        s_messages.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { s_messages.append(message); });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    // Counts messages that contain `part`; a message that contains it twice still counts once.
    qsizetype count(const QString& part) const {
        return std::count_if(s_messages.begin(), s_messages.end(),
                             [&](const QString& message) { return message.contains(part); });
    }

private:
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(TandryTextAppTest, AutostartStaysInTheTrayWithHotkeysReady) {
    launch({QStringLiteral("tandry-text"), QStringLiteral("--autostart")});
    EXPECT_FALSE(m_app->window().isVisible());
    const QList<HotkeyChord> registered = m_hotkeys->registered();
    // Searches the list instead of comparing it as a whole, since chords other than the palette's
    // may be registered too.
    EXPECT_TRUE(std::any_of(registered.begin(), registered.end(), [](const HotkeyChord& chord) {
        return hotKeyChordEquals(chord, HotkeyChord::defaultChord());
    }));
    EXPECT_FALSE(m_state->appSettings().value().hasCompletedOnboarding);
    // A start in the tray must not use up one of the two prompts, as nobody would see it.
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 0);
}

TEST_F(TandryTextAppTest, LaunchAtLoginPromptComesAtMostTwice) {
    launch();
    EXPECT_TRUE(m_app->window().isVisible());
    EXPECT_EQ(m_state->appMode().value(), AppMode::fullWindow);
    // The saved count goes 1, 2, 2 over the three launches: the third start finds the limit
    // reached and leaves it alone.
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 1);
    launch();
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 2);
    launch();
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 2);
    // Compares the dialogs really opened with the saved count, so neither can move without the
    // other.
    EXPECT_EQ(m_promptsShown, 2);
}

TEST_F(TandryTextAppTest, APromptThatCannotBeShownIsNotCounted) {
    m_withPromptDialog = false;
    launch();
    launch();
    launch();
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 0);
    m_withPromptDialog = true;
    launch();
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 1);
    EXPECT_EQ(m_promptsShown, 1);
}

TEST_F(TandryTextAppTest, NoPromptWhenLaunchAtLoginIsOnOrUnsupported) {
    m_launchAtLoginEnabled = true;
    launch();
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 0);
    m_launchAtLoginEnabled = false;
    m_launchAtLoginSupported = false;
    launch();
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 0);
    m_launchAtLoginSupported = true;
    launch();
    // The two quiet starts before cost nothing: with the service supported and switched off, this
    // is the first prompt that counts.
    EXPECT_EQ(m_state->appSettings().value().launchAtLoginPromptCount, 1);
}

TEST_F(TandryTextAppTest, XWaylandNoticeIsGivenOnceAndOnlyInWaylandSessions) {
    const QString notice = QStringLiteral("native Wayland applications are not reached yet");
    const QStringList autostart{QStringLiteral("tandry-text"), QStringLiteral("--autostart")};
    // Installed before the first launch, because the notice is logged while the program starts. It
    // stays in place over all four launches, so the counts below are totals.
    LogCapture log;
    launch(autostart);
    EXPECT_EQ(log.count(notice), 0) << "an X11 session needs no notice";
    // The flag must stay unset here, or a later start through XWayland would stay silent.
    EXPECT_FALSE(m_state->appSettings().value().xwaylandNoticeShown);

    m_throughXWayland = true;
    launch(autostart);
    EXPECT_EQ(log.count(notice), 1);
    EXPECT_TRUE(m_state->appSettings().value().xwaylandNoticeShown);
    // Two more starts over the same profile read the saved flag; the total of 1 shows that neither
    // repeated the notice.
    launch(autostart);
    launch(autostart);
    EXPECT_EQ(log.count(notice), 1) << "later starts in the session stay quiet";
    EXPECT_TRUE(m_state->appSettings().value().xwaylandNoticeShown);
}

TEST_F(TandryTextAppTest, PaletteHotkeyCapturesAndOpensThePaletteThenExpandsOnceSettled) {
    launch({QStringLiteral("--autostart")});
    selectInSourceApp(QStringLiteral("picked text"));
    // The spy is set up before the key press so that a signal sent early is not missed.
    QSignalSpy opened(&m_app->captureFlow(), &CaptureFlow::paletteOpened);
    ASSERT_TRUE(pressPalette());
    ASSERT_TRUE(opened.wait(2000));
    EXPECT_EQ(m_state->appMode().value(), AppMode::palette);
    EXPECT_TRUE(m_app->window().isVisible());
    EXPECT_EQ(m_app->capturedText().value(), QStringLiteral("picked text"));
    EXPECT_EQ(m_app->paletteView().sourceStrip()->shownText(), QStringLiteral("picked text"));
    // The same text is checked at three stations: the holder of the captured text, the strip that
    // shows it and the controller that transforms it.
    EXPECT_EQ(m_app->palette().workingText(), QStringLiteral("picked text"));
    // The earlier clipboard content is back.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("earlier clipboard"));

    QSignalSpy expands(&m_app->captureFlow(), &CaptureFlow::expandRequested);
    // Time for the flow is the fake clock, and the 10 ms real waits do not move it. The second
    // press comes at 200 ms after opening and is ignored; the third, at 200 + 200 = 400 ms,
    // expands the palette.
    m_clock->advance(200ms);
    pressPalette();
    QTest::qWait(10);
    EXPECT_EQ(expands.count(), 0);
    EXPECT_EQ(m_state->appMode().value(), AppMode::palette);
    m_clock->advance(200ms);
    pressPalette();
    QTest::qWait(10);
    EXPECT_EQ(expands.count(), 1);
    EXPECT_EQ(m_state->appMode().value(), AppMode::fullWindow) << "the palette handed over to the editor";
    // Still the one copy from the first press: the second and third found the palette open.
    EXPECT_EQ(m_simulator->copies(), 1); // no capture while the palette is open
}

TEST_F(TandryTextAppTest, ResizesRightAfterOpeningAreNotSavedAsPaletteSize) {
    launch({QStringLiteral("--autostart")});
    selectInSourceApp(QStringLiteral("x"));
    QSignalSpy opened(&m_app->captureFlow(), &CaptureFlow::paletteOpened);
    pressPalette();
    ASSERT_TRUE(opened.wait(2000));
    const PaletteSize original = m_state->appSettings().value().paletteSize;

    // At 300 ms on the fake clock the resize counts as part of opening and is not saved. Another
    // 300 ms later, at 600 ms, the size 710 × 520 is taken as the user's choice.
    m_clock->advance(300ms);
    m_app->window().resize(700, 500);
    QTest::qWait(10);
    EXPECT_EQ(m_state->appSettings().value().paletteSize, original);

    m_clock->advance(300ms);
    m_app->window().resize(710, 520);
    QTest::qWait(10);
    EXPECT_EQ(m_state->appSettings().value().paletteSize, (PaletteSize{710, 520}));
}

TEST_F(TandryTextAppTest, SkipPreviewLocalTransformRunsHeadlessAndPastesBack) {
    launch({QStringLiteral("--autostart")});
    const HotkeyChord chord = chordFor(0x18); // U
    // The last field is the skip-preview flag. With it set, a local transform runs without showing
    // the palette.
    m_state->transformHotkeys().setFor(TransformHotkey{QStringLiteral("case.upper"), chord, true});
    // Gives the event loop time to register the new chord; a press before that would reach
    // nothing.
    QTest::qWait(30);
    selectInSourceApp(QStringLiteral("make me loud"));
    QString pasted;
    // Reads the clipboard at the moment of the paste, since the result is there just until the
    // earlier content is put back.
    m_pasteSimulator->onPaste = [&pasted] { pasted = QGuiApplication::clipboard()->text(); };
    QSignalSpy delivered(&m_app->captureFlow(), &CaptureFlow::headlessRunDelivered);
    ASSERT_EQ(m_hotkeys->press(chord), 1);
    ASSERT_TRUE(delivered.wait(3000));
    EXPECT_EQ(pasted, QStringLiteral("MAKE ME LOUD"));
    EXPECT_FALSE(m_app->window().isVisible());
    // A headless run keeps its text to itself, so a palette opened later does not start from it.
    EXPECT_EQ(m_app->capturedText().value(), QString());
    // The recent list follows the write by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_state->recentHistory().value().size() == 1; }, 3000));
    const auto rows = awaitTask(m_state->history().recentHistory());
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows.value().size(), 1);
    EXPECT_EQ(rows.value()[0].transformId, QStringLiteral("case.upper"));
    EXPECT_EQ(rows.value()[0].outputText, QStringLiteral("MAKE ME LOUD"));
    QTest::qWait(60); // the restore delay
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("earlier clipboard"));
}

TEST_F(TandryTextAppTest, SkipPreviewHotkeyOverATerminalNeverSendsCtrlCOrCtrlV) {
    struct Case {
        const char* name;
        WindowClass windowClass;
        // The exact keys the paste side may send; an empty list means that no paste is attempted.
        QStringList pasteKeys;
        // Whether the delivery must carry a notice, so that the user learns why nothing was
        // pasted.
        bool userTold;
        // The earlier text where the paste worked, and the result itself where the user has to
        // paste by hand.
        QString clipboardAfter;
    };
    const std::vector<Case> cases = {
        {"xterm: read from PRIMARY, pasted with Shift+Insert",
         {QStringLiteral("xterm"), QStringLiteral("XTerm")},
         {QStringLiteral("shift+insert")},
         false,
         QStringLiteral("earlier clipboard")},
        {"a terminal with no safe paste key: the result stays on the clipboard",
         {QStringLiteral("hackterm"), QStringLiteral("Hackterm")},
         {},
         true,
         QStringLiteral("MAKE ME LOUD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second row would otherwise start with whatever the first one left on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier clipboard"));
        // Must come before launch(), which copies the map into both keystroke targets.
        m_windowClasses = {{77, c.windowClass}};
        launch({QStringLiteral("--autostart")});
        const HotkeyChord chord = chordFor(0x18); // U
        m_state->transformHotkeys().setFor(TransformHotkey{QStringLiteral("case.upper"), chord, true});
        QTest::qWait(30);
        // The user selected text in the terminal; the terminal holds PRIMARY.
        m_capturePrimary->holder = 77;
        m_capturePrimary->content = QStringLiteral("make me loud");
        QString pastedFromPrimary;
        // The terminal shortcut takes its text from PRIMARY, so that is read here at the moment of
        // the paste instead of the clipboard.
        m_pasteSimulator->onTerminalShortcut = [&](TerminalShortcut) { pastedFromPrimary = m_pastePrimary->content; };
        QSignalSpy delivered(&m_app->captureFlow(), &CaptureFlow::headlessRunDelivered);
        int told = 0;
        // Counts deliveries with a notice; those without one add nothing.
        QObject::connect(&m_app->delivery(), &ResultDelivery::delivered, m_app.get(),
                         [&told](const Delivery& delivery) { told += delivery.notice.isEmpty() ? 0 : 1; });

        ASSERT_EQ(m_hotkeys->press(chord), 1);
        // Without a paste the whole run may be over before press() returns.
        ASSERT_TRUE(delivered.size() > 0 || delivered.wait(3000));
        QTest::qWait(60); // the restore delay
        // The capture side sent no keys at all: the selection came from PRIMARY, and in a terminal
        // Ctrl+C could interrupt the running program.
        EXPECT_TRUE(m_simulator->sent().isEmpty()) << m_simulator->sent().join(u' ').toStdString();
        EXPECT_EQ(m_pasteSimulator->sent(), c.pasteKeys);
        EXPECT_EQ(told, c.userTold ? 1 : 0);
        if (!c.pasteKeys.isEmpty()) {
            EXPECT_EQ(pastedFromPrimary, QStringLiteral("MAKE ME LOUD"));
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboardAfter);
        EXPECT_FALSE(m_app->window().isVisible());
    }
}

TEST_F(TandryTextAppTest, TransformHotkeysFallBackToThePalette) {
    launch({QStringLiteral("--autostart")});
    struct Case {
        QString transformId;
        bool skipPreview;
        QString selection;
    };
    // Empty selection; an AI transform; no skip-preview; a local result that is empty.
    const QList<Case> cases = {{"case.upper", true, ""},
                               {"tone.professional", true, "text"},
                               {"case.lower", false, "TEXT"},
                               {"format.remove_blank_lines", true, "\n  \n"}};
    quint32 usage = 0x04; // A, B, C, …
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transformId.toStdString());
        // Hidden before each round, because a hotkey pressed over a visible palette runs there
        // without capturing.
        m_app->window().hide();
        // A chord of its own per row, from A to D, so an assignment left from an earlier round
        // cannot answer the press.
        const HotkeyChord chord = chordFor(usage++);
        m_state->transformHotkeys().setFor(TransformHotkey{c.transformId, chord, c.skipPreview});
        QTest::qWait(30);
        // With an empty selection the fake copies nothing, so that capture ends by its 200 ms
        // timeout. The text of the last row does get captured, but loses all its lines in the
        // transform, which leaves nothing to paste.
        selectInSourceApp(c.selection);
        QSignalSpy opened(&m_app->captureFlow(), &CaptureFlow::paletteOpened);
        QSignalSpy runs(&m_app->captureFlow(), &CaptureFlow::runRequested);
        ASSERT_EQ(m_hotkeys->press(chord), 1);
        ASSERT_TRUE(opened.wait(3000));
        QTest::qWait(5);
        ASSERT_EQ(runs.count(), 1);
        EXPECT_EQ(runs[0][0].toString(), c.transformId);
        // The flag is passed along although the palette opened, so the receiver still knows how
        // the hotkey was set up.
        EXPECT_EQ(runs[0][1].toBool(), c.skipPreview);
        // The palette selected it (and previews it when there is text).
        const auto& list = m_app->palette().paletteList().transforms;
        // Guards the index used in the next line.
        ASSERT_LT(m_app->palette().selectedIndex(), list.size());
        EXPECT_EQ(list[m_app->palette().selectedIndex()].id, c.transformId);
        EXPECT_EQ(m_state->appMode().value(), AppMode::palette);
        // In none of the rows may the headless path have pasted something before falling back.
        EXPECT_EQ(m_pasteSimulator->pastes(), 0);
    }
}

TEST_F(TandryTextAppTest, TransformHotkeyOnAVisiblePaletteRunsThereWithoutCapturing) {
    launch({QStringLiteral("--autostart")});
    selectInSourceApp(QStringLiteral("x"));
    QSignalSpy opened(&m_app->captureFlow(), &CaptureFlow::paletteOpened);
    pressPalette();
    ASSERT_TRUE(opened.wait(2000));
    const HotkeyChord chord = chordFor(0x10);
    m_state->transformHotkeys().setFor(TransformHotkey{QStringLiteral("case.title"), chord, false});
    QTest::qWait(30);
    QSignalSpy runs(&m_app->captureFlow(), &CaptureFlow::runRequested);
    ASSERT_EQ(m_hotkeys->press(chord), 1);
    QTest::qWait(10);
    ASSERT_EQ(runs.count(), 1);
    EXPECT_EQ(runs[0][0].toString(), QStringLiteral("case.title"));
    ASSERT_TRUE(m_app->palette().previewTransform());
    EXPECT_EQ(m_app->palette().previewTransform()->id, QStringLiteral("case.title"));
    // The one copy belongs to opening the palette; the transform's hotkey worked on the text
    // already there.
    EXPECT_EQ(m_simulator->copies(), 1);
}

TEST_F(TandryTextAppTest, ClosingTheWindowOnlyHidesIt) {
    launch();
    ASSERT_TRUE(m_app->window().isVisible());
    // The controller and its hotkeys survive the close, so showFullWindow() can bring the window
    // back without a new launch.
    m_app->window().close();
    QTest::qWait(10);
    EXPECT_FALSE(m_app->window().isVisible());
    m_app->showFullWindow();
    EXPECT_TRUE(m_app->window().isVisible());
}

TEST_F(TandryTextAppTest, AHeadlessRunRefreshesTheRecentHistory) {
    launch({QStringLiteral("--autostart")});
    RecentHistoryNotifier& recent = m_state->recentHistory();
    // Waits for the initial load to finish, so the entry that appears later can come from the run
    // alone and not from a late first read.
    ASSERT_TRUE(QTest::qWaitFor([&recent] { return recent.isLoaded() && !recent.isLoading(); }, 5000));
    EXPECT_TRUE(recent.value().isEmpty());

    const HotkeyChord chord = chordFor(0x18); // U
    m_state->transformHotkeys().setFor(TransformHotkey{QStringLiteral("case.upper"), chord, true});
    QTest::qWait(30);
    selectInSourceApp(QStringLiteral("quiet words"));
    QSignalSpy delivered(&m_app->captureFlow(), &CaptureFlow::headlessRunDelivered);
    ASSERT_EQ(m_hotkeys->press(chord), 1);
    // The record written by the run shows up in the holder without anyone asking for it.
    ASSERT_TRUE(QTest::qWaitFor([&recent] { return recent.value().size() == 1; }, 5000));
    EXPECT_EQ(recent.value().first().outputText, QStringLiteral("QUIET WORDS"));
    EXPECT_EQ(recent.value().first().transformId, QStringLiteral("case.upper"));
    // The run ends (paste and clipboard restore) before the test does.
    ASSERT_TRUE(QTest::qWaitFor([&delivered] { return delivered.count() == 1; }, 5000));
    QTest::qWait(60); // the restore delay
}

// What `tandry-text palette` and `tandry-text apply ID` set going: the very
// paths of the palette hotkey and of a transform's hotkey.
TEST_F(TandryTextAppTest, InstanceCommandsTakeTheHotkeyPaths) {
    using instance_protocol::Request;
    using instance_protocol::Verb;
    launch({QStringLiteral("--autostart")});
    SingleInstance instance(m_dir.filePath(QStringLiteral("app.sock")));
    ASSERT_TRUE(instance.listen());
    // Connects the requests of the instance to the controller; from here on the commands reach the
    // same capture flow as the hotkeys.
    m_app->followInstance(instance);
    // Asked from another thread, as the command's own process would, while
    // this thread's event loop serves the instance.
    const QString path = instance.socketPath();
    const auto ask = [&path](const Request& request) {
        // Path and request are copied into the worker, so it does not depend on references from
        // this lambda's caller.
        QFuture<InstanceReply> reply = QtConcurrent::run([path, request] { return askRunningInstance(path, request); });
        EXPECT_TRUE(QTest::qWaitFor([&reply] { return reply.isFinished(); }, 10000));
        return reply.result();
    };
    CaptureFlow& flow = m_app->captureFlow();

    // palette: capture, then the palette on the captured text.
    selectInSourceApp(QStringLiteral("picked text"));
    QSignalSpy opened(&flow, &CaptureFlow::paletteOpened);
    EXPECT_EQ(ask(Request{Verb::palette, {}}).outcome, InstanceReply::Outcome::accepted);
    // The palette may have opened while ask() was still spinning the event loop. wait() reports
    // later signals only, so the ones already recorded are looked at first.
    ASSERT_TRUE(opened.size() > 0 || opened.wait(3000));
    EXPECT_EQ(m_state->appMode().value(), AppMode::palette);
    EXPECT_TRUE(m_app->window().isVisible());
    EXPECT_EQ(m_app->palette().workingText(), QStringLiteral("picked text"));
    EXPECT_EQ(m_simulator->copies(), 1);

    // apply for a transform whose hotkey skips the preview: replaced in place.
    m_app->window().hide();
    m_state->transformHotkeys().setFor(TransformHotkey{QStringLiteral("case.upper"), chordFor(0x18), true});
    QTest::qWait(30);
    selectInSourceApp(QStringLiteral("make me loud"));
    QString pasted;
    // Stays installed for the next apply as well, where `pasted` is overwritten with the new
    // result.
    m_pasteSimulator->onPaste = [&pasted] { pasted = QGuiApplication::clipboard()->text(); };
    QSignalSpy delivered(&flow, &CaptureFlow::headlessRunDelivered);
    EXPECT_EQ(ask(Request{Verb::apply, QStringLiteral("case.upper")}).outcome, InstanceReply::Outcome::accepted);
    ASSERT_TRUE(delivered.size() > 0 || delivered.wait(3000));
    EXPECT_EQ(pasted, QStringLiteral("MAKE ME LOUD"));
    EXPECT_FALSE(m_app->window().isVisible());
    QTest::qWait(60); // the restore delay

    // apply for a transform without a hotkey: applied at once, as the command says.
    selectInSourceApp(QStringLiteral("Some Words"));
    // Without this the delivery of `case.upper` would satisfy the wait below before `case.snake`
    // has run.
    delivered.clear();
    EXPECT_EQ(ask(Request{Verb::apply, QStringLiteral("case.snake")}).outcome, InstanceReply::Outcome::accepted);
    ASSERT_TRUE(delivered.size() > 0 || delivered.wait(3000));
    EXPECT_EQ(pasted, QStringLiteral("some_words"));
    EXPECT_FALSE(m_app->window().isVisible());
    // Counts both apply commands since launch; the palette command before them pasted nothing.
    EXPECT_EQ(m_pasteSimulator->pastes(), 2);
    QTest::qWait(60);

    // The catalogue the instance checks holds the user's presets; an unknown
    // id is refused and sets nothing going.
    const CustomPreset preset = m_state->customPresets().add(QStringLiteral("Shout"), QStringLiteral("Make it loud"),
                                                             std::nullopt, ModelTier::standard);
    QSignalSpy runs(&flow, &CaptureFlow::runRequested);
    // An AI transform opens in the palette, where its answer streams in.
    EXPECT_EQ(ask(Request{Verb::apply, preset.id}).outcome, InstanceReply::Outcome::accepted);
    ASSERT_TRUE(QTest::qWaitFor([&runs] { return runs.size() == 1; }, 3000));
    EXPECT_EQ(runs[0][0].toString(), preset.id);
    // Taken once the preset has reached the palette. The later comparison with it covers the
    // refused id as well as the commands sent during the recording.
    const int copies = m_simulator->copies();
    const InstanceReply unknown = ask(Request{Verb::apply, QStringLiteral("case.shouting")});
    EXPECT_EQ(unknown.outcome, InstanceReply::Outcome::refused);
    EXPECT_EQ(unknown.detail, QStringLiteral("Unknown transform: case.shouting"));

    // While a chord is being recorded the commands wait, as the hotkeys do.
    m_app->window().hide();
    // During the recording the commands are still answered as accepted, but start no capture and
    // show no window. A caller cannot tell from the answer that nothing happened.
    m_state->hotkeyRecordingActive().setActive(true);
    EXPECT_EQ(ask(Request{Verb::palette, {}}).outcome, InstanceReply::Outcome::accepted);
    EXPECT_EQ(ask(Request{Verb::apply, QStringLiteral("case.snake")}).outcome, InstanceReply::Outcome::accepted);
    QTest::qWait(30);
    EXPECT_EQ(m_simulator->copies(), copies);
    EXPECT_FALSE(m_app->window().isVisible());
    // Switched off again, so the show request is tested in the normal state.
    m_state->hotkeyRecordingActive().setActive(false);

    // show: a second start brings up the full window.
    EXPECT_EQ(ask(Request{Verb::show, {}}).outcome, InstanceReply::Outcome::accepted);
    EXPECT_EQ(m_state->appMode().value(), AppMode::fullWindow);
    EXPECT_TRUE(m_app->window().isVisible());
}

TEST_F(TandryTextAppTest, CheckForUpdatesShowsTheFailureDialogWhenTheFeedIsUnreachable) {
    m_withPromptDialog = false;
    // Without support no launch-at-login prompt is due, so it cannot get in the way of the dialogs
    // tested here.
    m_launchAtLoginSupported = false;
    // The first start: the welcome dialog is open too, and must leave the
    // result dialog's clicks alone.
    launch();
    // The coroutine stays suspended while its dialog is open, so the test continues and has to
    // keep the task until the dialog is closed.
    QCoro::Task<void> check = m_app->actions().checkForUpdates();
    UpdateResultDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&dialog] {
            // The action does not hand out its dialog, so the visible one is searched for among
            // the top-level windows until it turns up or 10 s have passed.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<UpdateResultDialog*>(widget); found && found->isVisible())
                    dialog = found;
            return dialog != nullptr;
        },
        10'000));
    EXPECT_TRUE(m_app->actions().isUpdateCheckOpen());
    EXPECT_EQ(dialog->heading()->text(), QStringLiteral("Update check failed"));
    EXPECT_EQ(dialog->textLabel()->text(),
              QStringLiteral("Couldn't check for updates. Check your connection and try again."));
    // The dialog opens over the full window, which the action brought up.
    EXPECT_EQ(dialog->parentWidget(), &m_app->window());
    EXPECT_TRUE(m_app->window().isVisible());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // Lets the coroutine run to its end after the click; the state it works with must still exist
    // then, so this cannot be left to TearDown().
    QCoro::waitFor(std::move(check));
    EXPECT_FALSE(m_app->actions().isUpdateCheckOpen());
}

} // namespace

TEST_F(TandryTextAppTest, OpeningThePaletteClosesEveryOpenDialog) {
    m_withPromptDialog = false; // the program's own dialogs
    launch({QStringLiteral("tandry-text"), QStringLiteral("--autostart")});
    m_app->actions().showAbout();
    m_app->actions().showAccessibilityRequired();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_app->actions().isAboutOpen() && m_app->actions().isAccessibilityRequiredOpen(); }));
    // QPointer turns null when its dialog is deleted, so the list can be checked after closing
    // whether the dialogs were destroyed or merely hidden.
    QList<QPointer<QDialog>> dialogs;
    for (QDialog* dialog : m_app->window().findChildren<QDialog*>())
        if (dialog->isVisible())
            dialogs.append(dialog);
    // Makes sure that the final loop has both dialogs to look at; with an empty list it would pass
    // without testing anything.
    ASSERT_EQ(dialogs.size(), 2);

    selectInSourceApp(QStringLiteral("some text"));
    QSignalSpy opened(&m_app->captureFlow(), &CaptureFlow::paletteOpened);
    ASSERT_TRUE(pressPalette());
    ASSERT_TRUE(opened.wait(2000));
    EXPECT_EQ(m_state->appMode().value(), AppMode::palette);
    // Waited for instead of checked at once, because the closing may finish a little after the
    // palette has opened.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !m_app->actions().isAboutOpen() && !m_app->actions().isAccessibilityRequiredOpen(); }));
    for (const QPointer<QDialog>& dialog : dialogs)
        EXPECT_TRUE(!dialog || !dialog->isVisible());
}
