// The full-window editor end to end on a private X11 desktop: the tray opens
// it, text is pasted, searched and transformed, an AI run streams from a local
// server with its statistics, results are copied and fed back, pins and open
// groups survive a restart, and the palette hands its text over. Screenshots
// of the editor go to <build>/tests/screenshots/editor_*.png.

#include "support/gui/app_end_to_end.h"
#include "support/process_probe.h"

#include "core/models/user_command.h"

#include <QFile>
#include <QPoint>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Where the controls sit in the 1000 x 700 editor (client coordinates).
const QPoint kInputPane(450, 300);
const QPoint kSearchField(140, 106);
// Whatever is on top of the list at the time: the "Case Conversion" header at first, "Pinned" once
// a pin exists. Rows below are reached by adding to its y.
const QPoint kFirstListRow(100, 178);
const QPoint kCopyOutput(973, 71);
const QPoint kUseAsInput(936, 71);
const QPoint kHistoryTab(130, 70);
const QPoint kFirstHistoryRecord(140, 130);

// A file that is missing or cannot be opened reads as empty, so a caller can poll for one that is
// still to be written.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EditorEndToEnd : public AppEndToEnd {
protected:
    // The editor's window: the full window is far wider than the palette.
    QString editorWindow() { return mainWindow(900); }

    void openEditorFromTray() {
        pickTrayItem(QStringLiteral("open"));
        ASSERT_TRUE(X11Session::waitUntil([&] { return !editorWindow().isEmpty(); }, 10s)) << m_log.toStdString();
        QTest::qWait(300);
    }

    // Select-all before the paste makes the text replace what the pane held. The text also stays
    // on the clipboard, so a later wait for a copied result must expect something different from
    // it.
    void pasteIntoInput(const QByteArray& text) {
        setClipboardText(text);
        clickAt(editorWindow(), kInputPane);
        keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v")});
        QTest::qWait(200);
    }

    // The old query is deleted first, because a second search in the same test would otherwise be
    // typed onto the end of it. Return starts the run and the helper does not wait for it; callers
    // follow the log.
    void searchAndApply(const QString& query) {
        clickAt(editorWindow(), kSearchField);
        keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        type(query);
        keys({QStringLiteral("Return")});
    }

    // The input pane's text, read through the clipboard.
    QString inputText() {
        // Reading the pane overwrites the clipboard, so anything copied earlier has to be checked
        // before this is called.
        clickAt(editorWindow(), kInputPane);
        keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
        QTest::qWait(200);
        return clipboardText();
    }

    QByteArray preferencesFile() {
        QFile file(preferencesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(EditorEndToEnd, TrayShowPasteSearchApplyCopyAndUseAsInput) {
    m_prefs["theme_mode"] = 1; // light
    m_prefs["sidebar_expanded_groups"] = json::array({"caseConversion", "formatting"});
    startApp();
    EXPECT_TRUE(editorWindow().isEmpty()) << "an autostart shows no window";
    openEditorFromTray();
    screenshot(editorWindow(), QStringLiteral("editor_light_groups"));

    pasteIntoInput("hello world");
    searchAndApply(QStringLiteral("snake"));
    ASSERT_TRUE(waitForLog("editor run finished: case.snake")) << m_log.toStdString();
    // The end of the run and the history entry are logged separately. The row is queried only
    // after the second line, since the first does not say that it has been stored.
    ASSERT_TRUE(waitForLog("editor history recorded: case.snake")) << m_log.toStdString();
    EXPECT_EQ(historyRows(QStringLiteral("transform_id = 'case.snake' AND input_text = 'hello world' AND "
                                         "output_text = 'hello_world'")),
              1);
    screenshot(editorWindow(), QStringLiteral("editor_light_result"));
    clickAt(editorWindow(), kHistoryTab);
    QTest::qWait(400);
    screenshot(editorWindow(), QStringLiteral("editor_light_history"));

    // The clipboard still holds "hello world" from the paste, so the wait can succeed only once
    // the output has really been copied.
    clickAt(editorWindow(), kCopyOutput);
    EXPECT_TRUE(X11Session::waitUntil([&] { return clipboardText() == QStringLiteral("hello_world"); }, 3s))
        << clipboardText().toStdString();

    clickAt(editorWindow(), kUseAsInput);
    QTest::qWait(200);
    EXPECT_EQ(inputText(), QStringLiteral("hello_world"));
    // The output is empty again: nothing to copy until the next run.
    setClipboardText("unchanged");
    // A marker text is on the clipboard when the button is clicked. That nothing happens cannot be
    // polled for, so a fixed pause gives a wrong copy time to show.
    clickAt(editorWindow(), kCopyOutput);
    QTest::qWait(300);
    EXPECT_EQ(clipboardText(), QStringLiteral("unchanged"));
}

TEST_F(EditorEndToEnd, AiRunShowsTheLiveClockTierAndModelThenTheCompletedTime) {
    m_prefs["theme_mode"] = 2; // dark
    useLocalModelServer();
    // The reply comes as four pieces and an empty closing line marked as done. Joined they give
    // "Good day, dear world.", the text looked up in the history and on the clipboard below.
    m_server.setHandler([](const HttpRequest&) {
        QList<QByteArray> body;
        for (const char* piece : {"Good ", "day, ", "dear ", "world."})
            body << ollamaLine(QString::fromLatin1(piece), false);
        body << ollamaLine(QString(), true);
        return HttpResponse::stream(body, 600ms, "application/x-ndjson");
    });
    m_prefs["sidebar_expanded_groups"] = json::array({"toneStyle", "writingAssistance"});
    startApp();
    openEditorFromTray();
    screenshot(editorWindow(), QStringLiteral("editor_dark_groups"));
    pasteIntoInput("hey world");
    searchAndApply(QStringLiteral("formal"));
    ASSERT_TRUE(waitForLog("editor run started: tone.formal")) << m_log.toStdString();
    // The picture is meant to catch the run under way, so it is taken after a short pause and
    // before the wait for the finish.
    QTest::qWait(1400);
    screenshot(editorWindow(), QStringLiteral("editor_dark_ai_streaming"));
    ASSERT_TRUE(waitForLog("editor run finished: tone.formal", 15s)) << m_log.toStdString();
    ASSERT_TRUE(waitForLog("editor run statistics:")) << m_log.toStdString();
    // Cuts out the one statistics line, from its label to the next newline, so that a model name
    // elsewhere in the log cannot satisfy the checks. The wait above guarantees that the label is
    // found.
    const QByteArray statistics = m_log.mid(m_log.indexOf("editor run statistics:")).split('\n').first();
    EXPECT_TRUE(statistics.contains("local-model")) << statistics.toStdString();
    // Any of the three tier names will do: the check is that a tier is reported, not which one.
    EXPECT_TRUE(statistics.contains("Standard") || statistics.contains("Light") || statistics.contains("Advanced"))
        << statistics.toStdString();
    EXPECT_TRUE(X11Session::waitUntil(
        [&] { return historyRows(QStringLiteral("output_text = 'Good day, dear world.'")) == 1; }, 5s));
    screenshot(editorWindow(), QStringLiteral("editor_dark_ai_completed"));
    clickAt(editorWindow(), kCopyOutput);
    EXPECT_TRUE(X11Session::waitUntil([&] { return clipboardText() == QStringLiteral("Good day, dear world."); }, 3s));
}

TEST_F(EditorEndToEnd, APinAndAnOpenGroupSurviveARestart) {
    m_prefs["theme_mode"] = 1;
    startApp();
    openEditorFromTray();
    // The first row is the folded "Case Conversion" header; its first transform
    // appears under it, with the pin in the slot at the right.
    clickAt(editorWindow(), kFirstListRow);
    QTest::qWait(200);
    // 178 + 18 + 26 puts this row at y = 222. The pin is clicked at x = 242 on that height and the
    // row itself at x = 100, so the two clicks do different things.
    const QPoint firstTransform(kFirstListRow.x(), kFirstListRow.y() + 18 + 26);
    clickAt(editorWindow(), QPoint(242, firstTransform.y()));
    // The file is parsed only after the pinned id has appeared in it, because the click returns
    // before the program has saved.
    ASSERT_TRUE(X11Session::waitUntil([&] { return preferencesFile().contains("case.upper"); }, 5s))
        << preferencesFile().toStdString();
    const json stored = json::parse(preferencesFile().toStdString());
    // Whole arrays are compared, so a second pin or another open group would fail as well.
    EXPECT_EQ(stored["pinned_transform_ids"], json::array({"case.upper"}));
    EXPECT_EQ(stored["sidebar_expanded_groups"], json::array({"caseConversion"}));
    // The pin lies inside a row that applies its transform when clicked, so an empty history shows
    // that the click reached the pin alone.
    EXPECT_EQ(historyRows(), 0) << "pinning applies nothing";

    stopApp();
    // The second start begins from what the program itself saved, not from the values the test set
    // up; that is what makes this a check of the restart.
    m_prefs = stored;
    startApp();
    openEditorFromTray();
    screenshot(editorWindow(), QStringLiteral("editor_light_pins_after_restart"));
    // Unfold "Pinned" (now the first row): UPPERCASE is the row under it.
    clickAt(editorWindow(), kFirstListRow);
    QTest::qWait(200);
    pasteIntoInput("quiet");
    // The same point as before the restart, now under the unfolded "Pinned" header. The text is
    // pasted first, since this click starts the run at once.
    clickAt(editorWindow(), firstTransform);
    ASSERT_TRUE(waitForLog("editor run finished: case.upper")) << m_log.toStdString();
}

TEST_F(EditorEndToEnd, PaletteExpandOpensTheEditorWithTheWorkingTextAndTheTransform) {
    m_prefs["theme_mode"] = 1;
    startApp();
    // Focus has to be on the other application before any key is sent; --sync holds xdotool until
    // the window is active. The select-all then marks the text there that the shortcut hands to
    // the palette.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
    keys({QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    keys({QStringLiteral("ctrl+shift+comma")});
    // Called without a minimum width, mainWindow() can find the narrow palette; editorWindow()
    // asks for 900 and stays empty until the editor opens.
    ASSERT_TRUE(X11Session::waitUntil([&] { return !mainWindow().isEmpty(); }, 10s)) << m_log.toStdString();
    QTest::qWait(200);
    type(QStringLiteral("kebab"));
    QTest::qWait(200);
    const QString palette = mainWindow();
    clickAt(palette, QPoint(530, 15)); // the expand button at the header's right end
    ASSERT_TRUE(X11Session::waitUntil([&] { return !editorWindow().isEmpty(); }, 10s)) << m_log.toStdString();
    // The log gives only the number of characters taken over; the comparison with kDocumentText
    // below checks the text itself.
    ASSERT_TRUE(waitForLog("editor entered with 11 captured characters")) << m_log.toStdString();
    QTest::qWait(300);
    screenshot(editorWindow(), QStringLiteral("editor_light_from_palette"));
    EXPECT_EQ(inputText(), QString::fromLatin1(kDocumentText));
    const json stored = json::parse(preferencesFile().toStdString());
    // This test sets no open groups before the start, so finding "caseConversion" shows that the
    // handover unfolded the group of the transform searched for in the palette.
    EXPECT_NE(
        std::find(stored["sidebar_expanded_groups"].begin(), stored["sidebar_expanded_groups"].end(), "caseConversion"),
        stored["sidebar_expanded_groups"].end());
}

TEST_F(EditorEndToEnd, AHistoryRecordReloadsItsInputAndOutput) {
    m_prefs["theme_mode"] = 2;
    startApp();
    openEditorFromTray();
    pasteIntoInput("first text");
    searchAndApply(QStringLiteral("uppercase"));
    // Each run is waited for until it is recorded, which fixes the order of the two records that
    // the click further down relies on.
    ASSERT_TRUE(waitForLog("editor history recorded: case.upper")) << m_log.toStdString();
    pasteIntoInput("second text");
    searchAndApply(QStringLiteral("snake"));
    ASSERT_TRUE(waitForLog("editor history recorded: case.snake")) << m_log.toStdString();

    clickAt(editorWindow(), kHistoryTab);
    QTest::qWait(400);
    screenshot(editorWindow(), QStringLiteral("editor_dark_history"));
    // Newest first: the second run is at the top; the older one is below it.
    clickAt(editorWindow(), kFirstHistoryRecord + QPoint(0, 64));
    QTest::qWait(300);
    // The output is copied before inputText() takes over the clipboard. Until then the clipboard
    // holds "second text", so "FIRST TEXT" can only come from the reloaded record.
    clickAt(editorWindow(), kCopyOutput);
    EXPECT_TRUE(X11Session::waitUntil([&] { return clipboardText() == QStringLiteral("FIRST TEXT"); }, 3s))
        << clipboardText().toStdString();
    EXPECT_EQ(inputText(), QStringLiteral("first text"));
}

// The user's own program in the full window: its result lands in the output
// pane and the history like any transform's, and starting another run ends
// one that is still going, with everything it started.
TEST_F(EditorEndToEnd, AUserCommandRunsAndANewRunEndsASlowOne) {
    const QString pids = m_profile.filePath(QStringLiteral("pids"));
    UserCommand shout;
    shout.id = QStringLiteral("command.shout");
    shout.name = QStringLiteral("Shout");
    shout.program = QStringLiteral("tr");
    shout.arguments = {QStringLiteral("a-z"), QStringLiteral("A-Z")};
    UserCommand slow;
    slow.id = QStringLiteral("command.slow_echo");
    slow.name = QStringLiteral("Slow echo");
    // The shell writes its own process id and that of the background sleep to the file, then
    // waits. The cat that would produce output is held back for 60 seconds, so the command is
    // still going when the next one starts.
    slow.program = QStringLiteral("sleep 60 & echo $$ $! > '%1'; wait; cat").arg(pids);
    slow.runInShell = true;
    m_prefs["user_commands"] = userCommandsToStoredText({shout, slow}).toStdString();
    m_prefs["theme_mode"] = 2; // dark
    startApp();
    openEditorFromTray();
    pasteIntoInput("hello world");

    searchAndApply(QStringLiteral("slow echo"));
    ASSERT_TRUE(waitForLog("editor run started: command.slow_echo")) << m_log.toStdString();
    // Two ids separated by a space mean that both processes exist. A missing or empty file splits
    // into one empty part, so the wait goes on.
    ASSERT_TRUE(X11Session::waitUntil([&] { return readFile(pids).trimmed().split(' ').size() == 2; }, 10s));
    screenshot(editorWindow(), QStringLiteral("editor_dark_user_command_running"));

    searchAndApply(QStringLiteral("shout"));
    ASSERT_TRUE(waitForLog("editor run finished: command.shout")) << m_log.toStdString();
    ASSERT_TRUE(waitForLog("editor history recorded: command.shout")) << m_log.toStdString();
    EXPECT_EQ(historyRows(QStringLiteral("transform_id = 'command.shout' AND input_text = 'hello world' AND "
                                         "output_text = 'HELLO WORLD'")),
              1);
    // The run that was cut short must leave no record, not even one without output.
    EXPECT_EQ(historyRows(QStringLiteral("transform_id = 'command.slow_echo'")), 0);
    // Both ids must disappear: ending the shell alone would leave its sleep running.
    EXPECT_TRUE(process_probe::waitUntilGone(process_probe::pidsIn(readFile(pids))))
        << "the program or what it started is still running";
    screenshot(editorWindow(), QStringLiteral("editor_dark_user_command_result"));
}

} // namespace
