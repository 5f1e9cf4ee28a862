// A skip-preview hotkey pressed over a terminal, end to end: the real binary
// on a private X11 desktop (Xvfb, openbox, trayer), with xterm (no copy key,
// Shift+Insert pastes PRIMARY) and lxterminal (VTE: Ctrl+Shift+C and
// Ctrl+Shift+V), and the palette's accept in a terminal that has no paste key.
// The job in the terminal's foreground traps SIGINT and leaves a marker file
// when it gets one, so an interrupt cannot go unnoticed.

#include "support/x11_session.h"

#include "core/models/hotkey_chord.h"
#include "core/models/key_tables.h"
#include "core/models/transform_hotkey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// The line the terminal shows at the top; the test selects the start of it.
const QByteArray kShownText = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";

// One test parameter. GoogleTest copies it, and since `arguments` is a plain function pointer, the
// lambdas that fill it must capture nothing.
struct Terminal {
    const char* name;
    QString program;
    // xdotool's pattern for the window's class.
    QString windowClass;
    // The arguments that run the script inside the terminal.
    QStringList (*arguments)(const QString& script);
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter by name in
// its messages instead of dumping the struct's bytes.
void PrintTo(const Terminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

const Terminal kXterm{
    "xterm", QStringLiteral("xterm"), QStringLiteral("^xterm$"), [](const QString& script) {
        // `-e` has to come last: xterm takes everything after it as the command to run.
        return QStringList{QStringLiteral("-geometry"), QStringLiteral("100x20"), QStringLiteral("-e"), script};
    }};
const Terminal kLxterminal{"lxterminal", QStringLiteral("lxterminal"), QStringLiteral("^lxterminal$"),
                           [](const QString& script) {
                               // `--no-remote` keeps lxterminal from handing the new window to an
                               // instance that is already running.
                               return QStringList{QStringLiteral("--no-remote"), QStringLiteral("--geometry=100x20"),
                                                  QStringLiteral("-e"), script};
                           }};

// xterm calling itself 9term: a terminal with no keyboard copy or paste, so a
// result can only be left on the clipboard for the user to paste.
const Terminal kNoPasteKeyTerminal{"no_paste_key", QStringLiteral("xterm"), QStringLiteral("^9term$"),
                                   [](const QString& script) {
                                       // `-class` sets the class on the window, which is why the
                                       // search pattern is `^9term$` while the program to start is
                                       // still xterm.
                                       return QStringList{QStringLiteral("-name"),     QStringLiteral("9term"),
                                                          QStringLiteral("-class"),    QStringLiteral("9term"),
                                                          QStringLiteral("-geometry"), QStringLiteral("100x20"),
                                                          QStringLiteral("-e"),        script};
                                   }};

// Each test gets its own X session, profile directory and work directory. The helpers build on
// each other: preferences first, then the app, then a job or shell in the terminal, and only then
// the selection, which needs the window id that startTerminal() stores.
class TerminalEndToEnd : public ::testing::TestWithParam<Terminal> {
protected:
    // Missing tools skip the test before any session is started. TearDown() also runs after a skip
    // or a failed assertion here, so it has to cope with members that were never set.
    void SetUp() override {
        X11Session::Options options = sessionOptions();
        QStringList missing = X11Session::missingTools(options);
        for (const QString& tool :
             {GetParam().program, QStringLiteral("xclip"), QStringLiteral("xwininfo"), QStringLiteral("bash")}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                missing << tool;
        }
        if (!missing.isEmpty())
            GTEST_SKIP() << "missing tools: " << missing.join(u' ').toStdString();
        ASSERT_TRUE(m_profile.isValid());
        ASSERT_TRUE(m_work.isValid());
        m_session = std::make_unique<X11Session>(options);
        ASSERT_TRUE(m_session->isRunning()) << m_session->error().toStdString();
        // lxterminal without its menu bar, so that the first line of text is
        // at the top of the window as in xterm.
        writeFile(m_session->homePath() + QStringLiteral("/.config/lxterminal/lxterminal.conf"),
                  "[general]\nhidemenubar=true\nhidescrollbar=true\n");
    }

    // The app goes before the session because it is a client of that session's display. `m_app` is
    // null when startApp() was never reached.
    void TearDown() override {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished(5000);
        }
        m_app.reset();
        m_session.reset();
    }

    static X11Session::Options sessionOptions() {
        X11Session::Options options;
        options.windowManager = true;
        options.trayHost = true;
        return options;
    }

    // Creates the parent directories and replaces earlier content. The file is closed on return,
    // so a process started afterwards reads all the bytes. The function returns void because
    // ASSERT_TRUE needs that.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that is missing reads as empty, so callers can poll for content before the other
    // process has created the file.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString workFile(const char* name) const { return m_work.filePath(QString::fromLatin1(name)); }
    QString configHome() const { return m_profile.filePath(QStringLiteral("config")); }

    // A skip-preview hotkey Ctrl+Alt+U for UPPERCASE.
    void writePreferences(bool autoPaste) {
        const HotkeyChord chord =
            HotkeyChord::create(KeyboardKey::physical(kHidKeyboardPage | 0x18),
                                QList<HotkeyModifier>{HotkeyModifier::control, HotkeyModifier::alt});
        const TransformHotkey upper{QStringLiteral("case.upper"), chord, true};
        // The hotkey list is JSON inside JSON: the array is dumped to text first and stored as a
        // string value, so in the file it looks like "[{\"...\"}]" and not like a nested array.
        const json prefs = {{"transform_hotkeys", json::array({upper.toJson()}).dump()},
                            {"auto_paste_enabled", autoPaste},
                            {"has_completed_onboarding", true},
                            {"launch_at_login_prompt_dismissed", true},
                            {"auto_update_check_enabled", false}};
        writeFile(configHome() + QStringLiteral("/tandry-text/preferences.json"),
                  QByteArray::fromStdString(prefs.dump()));
    }

    // The preferences have to be on disk already, since the app is pointed at configHome() here
    // and started at once.
    void startApp() {
        m_app = std::make_unique<QProcess>();
        // Starts from the session's environment, so the app opens on the private desktop, and
        // moves its config and data below `m_profile`. historyRows() reads the database from that
        // same data directory.
        QProcessEnvironment env = m_session->environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tandry.*=true"));
        m_app->setProcessEnvironment(env);
        // Qt's log messages go to stderr. Merging the channels makes them available through
        // readAll(), which the failure messages and the palette test rely on.
        m_app->setProcessChannelMode(QProcess::MergedChannels);
        m_app->start(QStringLiteral(TANDRY_CLI_PATH), {QStringLiteral("--autostart")});
        ASSERT_TRUE(m_app->waitForStarted(10000));
        // The tray icon is there once the hotkeys are being registered.
        ASSERT_TRUE(X11Session::waitUntil(
            [&] {
                const X11Session::Output found = m_session->run(
                    QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--class"), QStringLiteral("^tandry-text$")});
                return found.ok() && !found.out.trimmed().isEmpty();
            },
            15s))
            << m_app->readAll().toStdString();
        // The icon only shows that registration is under way, so this leaves time for it to finish
        // before a key is pressed.
        QTest::qWait(300);
    }

    // The terminal runs a job that traps SIGINT (a marker file "interrupted")
    // and appends every line it reads to "received".
    void startJobInTerminal() {
        // `ready` is created after the trap is set and the text is printed, so once it exists both
        // are in place. A read status of 0 stores the line and 1 (end of input) ends the job.
        // Anything higher, such as 130 (128 + 2) for a read cut short by SIGINT, goes round the
        // loop again. `IFS=` and `-r` keep the line unchanged, so `received` can be compared
        // exactly.
        writeFile(workFile("job.sh"),
                  "#!/bin/bash\n"
                  "dir=\"$(dirname \"$0\")\"\n"
                  "trap 'echo interrupted >> \"$dir/interrupted\"' INT\n"
                  "printf '%s\\n' '" +
                      kShownText +
                      "'\n"
                      ": > \"$dir/ready\"\n"
                      "while :; do\n"
                      "    IFS= read -r line\n"
                      "    status=$?\n"
                      "    if [ $status -eq 0 ]; then printf '%s\\n' \"$line\" >> \"$dir/received\";\n"
                      "    elif [ $status -eq 1 ]; then exit 0; fi\n"
                      "done\n");
        startTerminal(workFile("job.sh"));
    }

    // The terminal runs an interactive shell at its prompt, which also traps SIGINT.
    void startShellInTerminal() {
        // The full paths are written into the file because inside an rc file `$0` names the shell
        // and not the rc file, so the job script's `dirname` trick would not work here.
        writeFile(workFile("rc"), "trap 'echo interrupted >> \"" + workFile("interrupted").toUtf8() +
                                      "\"' INT\n"
                                      "PS1='$ '\n"
                                      "printf '%s\\n' '" +
                                      kShownText + "'\n: > \"" + workFile("ready").toUtf8() + "\"\n");
        // The terminal gets a single script path to run, so the shell's options go into this
        // wrapper. `exec` replaces the wrapper, which leaves the interactive shell itself as the
        // terminal's foreground process.
        writeFile(workFile("shell.sh"), "#!/bin/bash\nexec bash --noprofile --rcfile \"$(dirname \"$0\")/rc\" -i\n");
        startTerminal(workFile("shell.sh"));
    }

    // Expects a script that creates `ready` once it is set up, and returns with the terminal
    // focused and `m_terminalWindow` filled in.
    void startTerminal(const QString& script) {
        // A file written through QFile is not executable by default, and the terminal runs the
        // script directly.
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Terminal& terminal = GetParam();
        ASSERT_TRUE(m_session->start(terminal.program, terminal.arguments(script)));
        ASSERT_TRUE(X11Session::waitUntil(
            [&] {
                const X11Session::Output found = m_session->run(
                    QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--class"), terminal.windowClass});
                // The search can print several ids, one per line, and the last is taken. With no
                // output, split() still gives one empty entry, so last() is valid and the wait
                // goes on.
                m_terminalWindow = QString::fromLatin1(found.out.trimmed().split('\n').last());
                return found.ok() && !m_terminalWindow.isEmpty();
            },
            15s));
        // A visible window does not mean that the script has run yet. Selecting text before this
        // point could hit an empty screen.
        ASSERT_TRUE(X11Session::waitUntil([&] { return QFile::exists(workFile("ready")); }, 10s));
        // Keys sent later go to whichever window has the focus. `--sync` waits until the window is
        // active.
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_terminalWindow});
        QTest::qWait(300);
    }

    // Drags the mouse over the start of the first line, as a user selects
    // text, and answers what the terminal then holds in PRIMARY.
    QString selectStartOfFirstLine() {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_terminalWindow});
        auto number = [&](const char* label) {
            // Picks the number after a label in xwininfo's output: "Absolute upper-left X:  12"
            // gives 12. The sign is optional, and a label that is not found gives 0.
            const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        const int left = number("Absolute upper-left X");
        // Eight pixels below the window's top edge, to land in the first row of text: a top edge
        // at 40 gives 48.
        const int y = number("Absolute upper-left Y") + 8;
        // A busy terminal can miss a quick drag; a user would simply drag again.
        X11Session::Output selected;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The drag goes from 3 to 60 to 150 pixels from the left edge, so the terminal sees
            // movement while the button is down. How many characters that covers depends on the
            // font, so the tests use the text returned here and not a fixed string.
            m_session->run(QStringLiteral("xdotool"),
                           {QStringLiteral("mousemove"), QString::number(left + 3), QString::number(y),
                            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                            QString::number(left + 60), QString::number(y), QStringLiteral("mousemove"),
                            QString::number(left + 150), QString::number(y), QStringLiteral("mouseup"),
                            QStringLiteral("1")});
            QTest::qWait(300);
            // Calls the session directly because xclip fails when there is no selection. Through
            // run() that would fail the test on the first attempt instead of trying again.
            selected = m_session->run(QStringLiteral("xclip"),
                                      {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
            if (selected.ok() && !selected.out.isEmpty())
                break;
            QTest::qWait(500);
        }
        EXPECT_TRUE(selected.ok()) << "no selection after three drags: " << selected.err.toStdString();
        return QString::fromUtf8(selected.out);
    }

    // Without a window argument xdotool sends the keys through the XTEST extension, like real key
    // presses, so global key grabs see them.
    void pressHotkey() { run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+u")}); }

    void type(const QString& text) {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    // "" while nobody holds the clipboard.
    QString clipboard() {
        // Bypasses run() for the same reason as the selection: an unowned clipboard makes xclip
        // fail, and callers poll this until the text they expect appears.
        const X11Session::Output output = m_session->run(
            QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        return output.ok() ? QString::fromUtf8(output.out) : QString();
    }

    // For commands that are expected to succeed. A failure is recorded with the command line and
    // stderr, but the test goes on, as ASSERT_TRUE cannot be used in a function that returns a
    // value.
    QString run(const QString& program, const QStringList& args) {
        const X11Session::Output output = m_session->run(program, args);
        EXPECT_TRUE(output.ok()) << program.toStdString() << " " << args.join(u' ').toStdString() << ": "
                                 << output.err.toStdString();
        return QString::fromUtf8(output.out);
    }

    // Answers -1 while the database or its table cannot be read, so waiting for 1 also covers the
    // time before the app has created them.
    int historyRows() {
        int count = -1;
        {
            // The inner scope destroys the query and the connection object before
            // removeDatabase(), which Qt requires. The connection name is reused on each poll, so
            // it has to be removed each time.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("terminal-e2e"));
            db.setDatabaseName(m_profile.filePath(QStringLiteral("data/tandry-text/tandry_text.db")));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM transform_history")) && query.next())
                    count = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("terminal-e2e"));
        return count;
    }

    bool interrupted() const { return QFile::exists(workFile("interrupted")); }

    // Members are destroyed in reverse order, so the directories outlast the session and the app
    // that use them.
    QTemporaryDir m_profile;
    QTemporaryDir m_work;
    std::unique_ptr<X11Session> m_session;
    std::unique_ptr<QProcess> m_app;
    QString m_terminalWindow;
};

TEST_P(TerminalEndToEnd, HotkeyOverARunningJobLeavesItRunningAndPutsTheResultOnTheClipboard) {
    // With auto-paste off, the clipboard is where the result is expected.
    writePreferences(false);
    startApp();
    startJobInTerminal();
    const QString selected = selectStartOfFirstLine();
    // An empty selection would pass startsWith(), so the length check is what catches a drag that
    // selected nothing.
    ASSERT_TRUE(QString::fromUtf8(kShownText).startsWith(selected) && selected.size() > 5) << selected.toStdString();

    pressHotkey();
    // The profile starts out empty, so exactly one row means that the hotkey ran one transform.
    const bool ran = X11Session::waitUntil([&] { return historyRows() == 1; }, 10s);
    QTest::qWait(500);
    // Checked before the assertion on `ran`, so that an interrupt is still reported when the
    // transform did not happen.
    EXPECT_FALSE(interrupted()) << "the job got SIGINT";
    ASSERT_TRUE(ran) << m_app->readAll().toStdString();
    EXPECT_TRUE(X11Session::waitUntil([&] { return clipboard() == selected.toUpper(); }, 5s))
        << clipboard().toStdString();

    // The job still reads its input.
    type(QStringLiteral("still running\n"));
    // The comparison is exact, so it also fails if the result was pasted into the job, which would
    // put the uppercase text in front of "still running".
    EXPECT_TRUE(X11Session::waitUntil([&] { return readFile(workFile("received")) == "still running\n"; }, 5s))
        << readFile(workFile("received")).toStdString();
    EXPECT_FALSE(interrupted());
}

TEST_P(TerminalEndToEnd, HotkeyAtAShellPromptPastesTheResultThereAndPutsTheClipboardBack) {
    writePreferences(true);
    startApp();
    startShellInTerminal();
    writeFile(workFile("earlier.txt"), "text copied earlier");
    // With `-quiet` xclip stays in the foreground and goes on serving the clipboard. X11 keeps no
    // copy of its own, so the text is there only as long as its owner is.
    ASSERT_TRUE(m_session->start(QStringLiteral("xclip"),
                                 {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-i"), workFile("earlier.txt")}));
    // The earlier text has to be on the clipboard before the hotkey is pressed, or there would be
    // nothing to put back.
    ASSERT_TRUE(X11Session::waitUntil([&] { return clipboard() == QStringLiteral("text copied earlier"); }, 5s));

    // Typed before the selection is made, so the paste completes a command. If "alpha beta gamma"
    // is selected, the line becomes `echo ALPHA BETA GAMMA`, and the redirection typed later sends
    // it to `out.txt`.
    type(QStringLiteral("echo "));
    const QString selected = selectStartOfFirstLine();
    ASSERT_TRUE(QString::fromUtf8(kShownText).startsWith(selected) && selected.size() > 5) << selected.toStdString();

    pressHotkey();
    const bool ran = X11Session::waitUntil([&] { return historyRows() == 1; }, 10s);
    QTest::qWait(800); // the paste and the restore of clipboard and selection
    EXPECT_FALSE(interrupted()) << "the shell got SIGINT";
    ASSERT_TRUE(ran) << m_app->readAll().toStdString();
    type(QStringLiteral(" > ") + workFile("out.txt") + QStringLiteral("\n"));
    EXPECT_TRUE(X11Session::waitUntil([&] { return QFile::exists(workFile("out.txt")); }, 5s));
    // echo adds the newline, hence the `u'\n'` after the expected text.
    EXPECT_EQ(QString::fromUtf8(readFile(workFile("out.txt"))).toStdString(),
              (selected.toUpper() + u'\n').toStdString())
        << m_app->readAll().toStdString();
    EXPECT_FALSE(interrupted()) << "the shell got SIGINT";
    // Checks the restore: the result passed through, but the clipboard holds the text from before
    // the hotkey.
    EXPECT_EQ(clipboard(), QStringLiteral("text copied earlier"));
}

// The name function gives tests a suffix such as `/xterm` instead of an index. GoogleTest allows
// only letters, digits and underscores there, which limits what `Terminal::name` may contain.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalEndToEnd, ::testing::Values(kXterm, kLxterminal),
                         [](const ::testing::TestParamInfo<Terminal>& info) { return std::string(info.param.name); });

using TerminalWithoutPasteKey = TerminalEndToEnd;

// The palette's accept takes the same way out as a skip-preview hotkey: with
// no paste key to send, the result stays on the clipboard and the user is told.
TEST_P(TerminalWithoutPasteKey, ThePalettesAcceptLeavesTheResultOnTheClipboardAndSaysSo) {
    // Auto-paste is on, so a result left on the clipboard comes from the terminal having no paste
    // key and not from the preference.
    writePreferences(true);
    startApp();
    startJobInTerminal();
    const QString selected = selectStartOfFirstLine();
    ASSERT_TRUE(QString::fromUtf8(kShownText).startsWith(selected) && selected.size() > 5) << selected.toStdString();

    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+comma")});
    QByteArray log;
    ASSERT_TRUE(X11Session::waitUntil(
        [&] {
            // readAll() hands out each piece of output once, so the pieces are collected. This
            // also finds a message that arrives split over two reads.
            log += m_app->readAll();
            return log.contains("palette on screen");
        },
        10s));
    QTest::qWait(500); // the palette takes the focus
    type(QStringLiteral("uppercase"));
    QTest::qWait(300);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QTest::qWait(500);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});

    const bool accepted = X11Session::waitUntil([&] { return historyRows() == 1; }, 10s);
    QTest::qWait(800);
    // Fetches what the app logged since the palette appeared, including the message checked below.
    log += m_app->readAll();
    ASSERT_TRUE(accepted) << log.toStdString();
    EXPECT_TRUE(X11Session::waitUntil([&] { return clipboard() == selected.toUpper(); }, 5s))
        << clipboard().toStdString();
    EXPECT_TRUE(log.contains("the result was left on the clipboard; the user was told")) << log.toStdString();
    EXPECT_FALSE(interrupted()) << "the job got SIGINT";
    // Nothing was typed into the job.
    EXPECT_TRUE(readFile(workFile("received")).isEmpty()) << readFile(workFile("received")).toStdString();
}

// The alias shares the fixture but gives these tests a suite name of their own, so they run with
// this terminal only and not with the two that have a paste key.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalWithoutPasteKey, ::testing::Values(kNoPasteKeyTerminal),
                         [](const ::testing::TestParamInfo<Terminal>& info) { return std::string(info.param.name); });

} // namespace
