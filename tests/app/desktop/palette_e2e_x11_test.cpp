// The command palette end to end on a private X11 desktop (Xvfb, openbox,
// trayer) with mousepad as the foreign editor: the real binary, real hotkeys
// and clipboard, keys typed with xdotool, an AI provider played by a local
// streaming server. Screenshots of the palette go to <build>/tests/screenshots/.

#include "support/gui/app_end_to_end.h"
#include "support/process_probe.h"

#include "ai/ai_provider.h"
#include "ai/model_config.h"
#include "core/models/hotkey_chord.h"
#include "core/models/key_tables.h"
#include "core/models/transform_hotkey.h"
#include "core/models/user_command.h"
#include "transforms/transform_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

const QByteArray kDocument = AppEndToEnd::kDocumentText;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TransformHotkey hotkeyFor(const char* id, int hidUsage, bool skipPreview) {
    const HotkeyChord chord = HotkeyChord::create(KeyboardKey::physical(kHidKeyboardPage | quint32(hidUsage)),
                                                  QList<HotkeyModifier>{HotkeyModifier::control, HotkeyModifier::alt});
    return TransformHotkey{QString::fromLatin1(id), chord, skipPreview};
}

class PaletteEndToEnd : public AppEndToEnd {
protected:
    void setHotkeys(const QList<TransformHotkey>& hotkeys) {
        json list = json::array();
        for (const TransformHotkey& hotkey : hotkeys)
            list.push_back(hotkey.toJson());
        m_prefs["transform_hotkeys"] = list.dump();
    }

    void setUserCommands(const QList<UserCommand>& commands) {
        m_prefs["user_commands"] = userCommandsToStoredText(commands).toStdString();
    }

    // A shell command that starts a background sleep, writes both pids to
    // `pids` and waits: run from the palette on the document until both are up.
    void startSlowCommandInPalette(const QString& pids) {
        UserCommand slow;
        slow.id = QStringLiteral("command.slow_echo");
        slow.name = QStringLiteral("Slow echo");
        slow.program = QStringLiteral("sleep 60 & echo $$ $! > '%1'; wait; cat").arg(pids);
        slow.runInShell = true;
        setUserCommands({slow});
        startApp();
        openPaletteOnDocument();
        type(QStringLiteral("slow echo"));
        keys({QStringLiteral("Return")});
        ASSERT_TRUE(waitForLog("run started: command.slow_echo")) << m_log.toStdString();
        ASSERT_TRUE(X11Session::waitUntil([&] { return readFile(pids).trimmed().split(' ').size() == 2; }, 10s));
    }

    // The palette's window id when it is mapped and large enough to be the window (not the tray icon).
    QString paletteWindow() { return mainWindow(); }

    // Selects the whole document in mousepad and opens the palette on it.
    void openPaletteOnDocument() {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
        keys({QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
        const int opened = m_log.count("palette on screen");
        keys({QStringLiteral("ctrl+shift+comma")});
        ASSERT_TRUE(X11Session::waitUntil([&] { return !paletteWindow().isEmpty(); }, 10s)) << m_log.toStdString();
        Q_UNUSED(opened);
        QTest::qWait(150);
    }

    // A picture of the palette window in the build folder.
    void screenshot(const QString& name) {
        AppEndToEnd::screenshot(paletteWindow(), QStringLiteral("palette_") + name);
    }
};

// (1) The focus reaches the palette: the letters typed right after the
// hotkey filter the list, and two Enters paste the result back.
TEST_F(PaletteEndToEnd, TypedSearchRunsAndEnterPastesIntoTheEditor) {
    m_prefs["pinned_transform_ids"] = json::array({"case.snake", "tone.formal"});
    m_prefs["theme_mode"] = 1; // light
    startApp();
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")},
        "copied earlier");
    openPaletteOnDocument();
    screenshot(QStringLiteral("light_pins"));
    type(QStringLiteral("snake"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run finished: case.snake")) << m_log.toStdString();
    screenshot(QStringLiteral("light_preview"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("accepted:")) << m_log.toStdString();
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s));
    QTest::qWait(500); // paste and clipboard restore
    EXPECT_EQ(editorText(), QByteArray("hello_world")) << "'snake' went to the palette, not into the editor";
    EXPECT_EQ(historyRows(QStringLiteral("transform_id = 'case.snake' AND input_text = 'hello world'")), 1);
    EXPECT_EQ(clipboardText(), QStringLiteral("copied earlier"));
    EXPECT_TRUE(paletteWindow().isEmpty());
}

// (2) Chain, undo, accept: the first step's output and exactly one history row.
TEST_F(PaletteEndToEnd, ChainThenUndoAcceptsTheFirstStep) {
    m_prefs["theme_mode"] = 2; // dark
    m_prefs["pinned_transform_ids"] = json::array({"case.snake", "tone.formal"});
    startApp();
    openPaletteOnDocument();
    screenshot(QStringLiteral("dark_pins"));
    type(QStringLiteral("uppercase"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run finished: case.upper"));
    keys({QStringLiteral("Tab")});
    ASSERT_TRUE(waitForLog("chained: step 1"));
    type(QStringLiteral("kebab"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run finished: case.kebab"));
    screenshot(QStringLiteral("dark_chain_ready"));
    keys({QStringLiteral("Tab")});
    ASSERT_TRUE(waitForLog("chained: step 2"));
    keys({QStringLiteral("ctrl+z")});
    QTest::qWait(200);
    keys({QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(waitForLog("accepted:")) << m_log.toStdString();
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() >= 1; }, 10s));
    QTest::qWait(500);
    EXPECT_EQ(editorText(), QByteArray("HELLO WORLD"));
    EXPECT_EQ(historyRows(), 1);
}

// (3) An AI transform streams from the local server: Esc cancels the request
// and pastes nothing; a drop mid-stream ends in the error box; a complete
// reply is pasted with Enter.
TEST_F(PaletteEndToEnd, StreamingAiRunCancelsFailsAndCompletes) {
    useLocalModelServer();
    enum class Mode { slow, drop, fast };
    Mode mode = Mode::slow;
    const QStringList pieces = {QStringLiteral("Good "), QStringLiteral("day, "), QStringLiteral("dear "),
                                QStringLiteral("world.")};
    m_server.setHandler([&](const HttpRequest&) {
        QList<QByteArray> body;
        for (const QString& piece : pieces)
            body << ollamaLine(piece, false);
        if (mode == Mode::slow) {
            HttpResponse response = HttpResponse::stream(body, 700ms, "application/x-ndjson");
            response.ending = HttpResponse::Ending::stall;
            return response;
        }
        if (mode == Mode::drop) {
            HttpResponse response = HttpResponse::stream(body.mid(0, 2), 100ms, "application/x-ndjson");
            response.ending = HttpResponse::Ending::abort;
            return response;
        }
        body << ollamaLine(QString(), true);
        return HttpResponse::stream(body, 20ms, "application/x-ndjson");
    });
    startApp();

    openPaletteOnDocument();
    type(QStringLiteral("formal"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run started: tone.formal")) << m_log.toStdString();
    screenshot(QStringLiteral("light_generating"));
    ASSERT_TRUE(waitForLog("preview: 10 chars", 10s)) << m_log.toStdString();
    ASSERT_TRUE(waitForLog("preview: 15 chars", 10s)) << "the text grows";
    screenshot(QStringLiteral("light_streaming"));
    keys({QStringLiteral("Escape")});
    EXPECT_TRUE(m_server.waitForClientAborts(1, 10s)) << "cancelling closes the connection";
    ASSERT_TRUE(X11Session::waitUntil([&] { return paletteWindow().isEmpty(); }, 5s));
    QTest::qWait(400);
    EXPECT_EQ(editorText(), kDocument) << "nothing pasted";
    EXPECT_EQ(historyRows(), 0);

    mode = Mode::drop;
    openPaletteOnDocument();
    type(QStringLiteral("formal"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run failed: tone.formal", 15s)) << m_log.toStdString();
    screenshot(QStringLiteral("light_error"));
    keys({QStringLiteral("ctrl+Return")});
    QTest::qWait(500);
    EXPECT_FALSE(paletteWindow().isEmpty()) << "a failed run offers nothing to accept";
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return paletteWindow().isEmpty(); }, 5s));

    mode = Mode::fast;
    openPaletteOnDocument();
    type(QStringLiteral("formal"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run finished: tone.formal", 15s)) << m_log.toStdString();
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s)) << m_log.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(editorText(), QByteArray("Good day, dear world."));
}

// (4) The argument dialog: Enter on blanks keeps it open; dismissing it keeps the earlier preview.
TEST_F(PaletteEndToEnd, ArgumentDialogNeedsTextAndCancelKeepsThePreview) {
    setHotkeys({hotkeyFor("custom.instruction", 0x0c /* I */, false)});
    // Pinned first, so Enter runs it without a search (a search would leave
    // Custom Instruction out of the list, and run requests only pick listed rows).
    m_prefs["pinned_transform_ids"] = json::array({"case.snake"});
    startApp();
    openPaletteOnDocument();
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run finished: case.snake"));
    keys({QStringLiteral("ctrl+alt+i")}); // asks the open palette to run Custom Instruction
    const auto dialogWindow = [&] {
        return QString::fromUtf8(m_session
                                     ->run(QStringLiteral("xdotool"),
                                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("^Custom Instruction")})
                                     .out)
            .trimmed();
    };
    ASSERT_TRUE(X11Session::waitUntil([&] { return !dialogWindow().isEmpty(); }, 10s)) << m_log.toStdString();
    QTest::qWait(300);
    type(QStringLiteral("   "));
    keys({QStringLiteral("Return")});
    QTest::qWait(400);
    EXPECT_FALSE(dialogWindow().isEmpty()) << "Run stays unavailable for blanks";
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), folder + QStringLiteral("/argument_dialog.png")});
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return dialogWindow().isEmpty(); }, 5s));
    // The palette takes the focus back once the dialog is gone; on a busy
    // machine that can take a moment, and a key sent earlier would reach the editor.
    const auto paletteHasFocus = [&] {
        const QString active =
            QString::fromUtf8(m_session->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).out)
                .trimmed();
        return !active.isEmpty() && active == paletteWindow();
    };
    ASSERT_TRUE(X11Session::waitUntil(paletteHasFocus, 5s));
    QTest::qWait(100);
    keys({QStringLiteral("Return")}); // the snake_case preview is still there
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s)) << m_log.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(editorText(), QByteArray("hello_world"));
    EXPECT_EQ(m_server.requests().size(), 0) << "no AI run started";
}

// (5) Vim mode: j/k move, i focuses the search field, Escape twice dismisses.
TEST_F(PaletteEndToEnd, VimModeMovesWithJAndKAndEscapesTwice) {
    m_prefs["vim_mode_enabled"] = true;
    startApp();
    const TransformDefinition second = TransformRegistry().all().at(1);
    openPaletteOnDocument();
    screenshot(QStringLiteral("light_vim_normal"));
    keys({QStringLiteral("j"), QStringLiteral("j"), QStringLiteral("k"), QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog(QByteArray("run finished: ") + second.id.toUtf8())) << m_log.toStdString();
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s));
    QTest::qWait(500);
    EXPECT_EQ(editorText(), second.apply(QString::fromUtf8(kDocument)).text.toUtf8());

    openPaletteOnDocument();
    keys({QStringLiteral("i")});
    type(QStringLiteral("jk"));
    keys({QStringLiteral("Escape")});
    QTest::qWait(200);
    EXPECT_FALSE(paletteWindow().isEmpty()) << "the first Escape only leaves insert mode";
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return paletteWindow().isEmpty(); }, 5s));
    EXPECT_TRUE(m_log.contains("dismissed"));
    EXPECT_EQ(historyRows(), 1);
}

// (6) Auto-paste off: accepting only fills the clipboard.
TEST_F(PaletteEndToEnd, AutoPasteOffOnlyFillsTheClipboard) {
    m_prefs["auto_paste_enabled"] = false;
    startApp();
    openPaletteOnDocument();
    type(QStringLiteral("snake"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("run finished: case.snake"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitForLog("accepted: 11 chars on the clipboard")) << m_log.toStdString();
    EXPECT_TRUE(X11Session::waitUntil([&] { return clipboardText() == QStringLiteral("hello_world"); }, 5s));
    EXPECT_EQ(editorText(), kDocument);
}

// (7) A skip-preview transform hotkey while the palette is open runs there and applies when done.
TEST_F(PaletteEndToEnd, SkipPreviewHotkeyOnAnOpenPaletteAppliesWhenDone) {
    setHotkeys({hotkeyFor("case.upper", 0x18 /* U */, true)});
    startApp();
    openPaletteOnDocument();
    keys({QStringLiteral("ctrl+alt+u")});
    ASSERT_TRUE(waitForLog("run finished: case.upper")) << m_log.toStdString();
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s)) << m_log.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(editorText(), QByteArray("HELLO WORLD"));
    EXPECT_TRUE(paletteWindow().isEmpty());
}

// A program of the user's own with a hotkey and "skip preview": the palette
// shows its run and pastes the result back in place.
TEST_F(PaletteEndToEnd, AUserCommandHotkeyReplacesTheSelection) {
    UserCommand shout;
    shout.id = QStringLiteral("command.shout");
    shout.name = QStringLiteral("Shout");
    shout.program = QStringLiteral("tr");
    shout.arguments = {QStringLiteral("a-z"), QStringLiteral("A-Z")};
    setUserCommands({shout});
    setHotkeys({hotkeyFor("command.shout", 0x18 /* U */, true)});
    startApp();
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
    keys({QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    keys({QStringLiteral("ctrl+alt+u")});
    ASSERT_TRUE(waitForLog("run finished: command.shout", 15s)) << m_log.toStdString();
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s)) << m_log.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(editorText(), QByteArray("HELLO WORLD"));
    EXPECT_TRUE(paletteWindow().isEmpty());
}

// Esc while a slow program runs: it is ended, with what it started, and
// nothing is pasted or recorded.
TEST_F(PaletteEndToEnd, EscDuringASlowUserCommandEndsItAndPastesNothing) {
    const QString pids = m_profile.filePath(QStringLiteral("pids"));
    ASSERT_NO_FATAL_FAILURE(startSlowCommandInPalette(pids));
    screenshot(QStringLiteral("light_user_command_running"));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return paletteWindow().isEmpty(); }, 5s));
    EXPECT_TRUE(process_probe::waitUntilGone(process_probe::pidsIn(readFile(pids))))
        << "the program or what it started is still running";
    QTest::qWait(300);
    EXPECT_EQ(editorText(), kDocument) << "nothing pasted";
    EXPECT_EQ(historyRows(), 0);
}

// The session ending (SIGTERM) while a slow program runs: the application
// quits as its Quit item does, and the program and what it started go too.
TEST_F(PaletteEndToEnd, TerminatingTheApplicationEndsARunningUserCommand) {
    const QString pids = m_profile.filePath(QStringLiteral("pids"));
    ASSERT_NO_FATAL_FAILURE(startSlowCommandInPalette(pids));

    m_app->terminate();
    ASSERT_TRUE(X11Session::waitUntil([&] { return m_app->state() == QProcess::NotRunning; }, 10s));
    EXPECT_EQ(m_app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app->exitCode(), 0) << m_log.toStdString();
    EXPECT_TRUE(process_probe::waitUntilGone(process_probe::pidsIn(readFile(pids))))
        << "the program or what it started is still running";
}

} // namespace
