// The tray application end to end in a Wayland session: headless sway run as
// an unprivileged user, the real binary started by sway (as a user's `exec`
// line would), native Wayland programs in front (GTK's mousepad, the foot
// terminal), and the hotkeys bound in sway's own configuration to
// `tandry-text palette` and `tandry-text apply ID`, pressed through a virtual
// keyboard of this test. Screenshots (grim) go to <build>/tests/screenshots/.

#include "platform/wayland/wlr_session.h"
#include "platform/wayland/wlr_toplevel_tracker.h"
#include "platform/wayland/wlr_virtual_keyboard.h"
#include "support/await_task.h"
#include "support/sway_session.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kA = 30, kS = 31, kB = 48, kComma = 51, kEnter = 28;

class WaylandEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves both pointers null. The test body does not run then, but TearDown
        // still does, and resetting null pointers is harmless.
        const QStringList missing = SwaySession::missingTools();
        if (!missing.isEmpty())
            GTEST_SKIP() << "missing tools: " << missing.join(u' ').toStdString();
        const QString app = QStringLiteral(TANDRY_CLI_PATH);
        // The bindings must be in the options before the session is built, because sway gets its
        // configuration at construction. Each hotkey makes sway run the command line program as a
        // separate process; the test never calls the running application directly.
        SwaySession::Options options;
        // The user's own bindings: the palette chord and one transform.
        options.configLines = {QStringLiteral("bindsym ctrl+shift+comma exec %1 palette").arg(app),
                               QStringLiteral("bindsym ctrl+alt+b exec %1 apply encoding.base64_encode").arg(app)};
        m_session = std::make_unique<SwaySession>(options);
        ASSERT_TRUE(m_session->isRunning()) << m_session->error().toStdString();
        m_wayland = WlrSession::connect(m_session->waylandSocket());
        // press(), type() and activeAppId() use the keyboard and the toplevel tracker without a
        // null check, so a session that lacks either has to stop here.
        ASSERT_TRUE(m_wayland && m_wayland->keyboard() && m_wayland->toplevels());
    }

    void TearDown() override {
        // The Wayland connection goes before the compositor it is connected to.
        m_wayland.reset();
        m_session.reset();
    }

    // Answers an empty string while the log does not exist yet, so a wait can poll it from the
    // moment the start command is sent.
    QString appLog() const {
        QFile log(m_session->userFile(QStringLiteral("app.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Writes a file the session's user owns.
    void writeUserFile(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // This process creates the file under its own user, while the programs in the session run
        // as another one and must be able to write to it. With no such account the ownership stays
        // as it is.
        if (const passwd* user = ::getpwnam(m_session->user().toLocal8Bit().constData())) {
            // Hands over the folders that mkpath may have just created, from the innermost up to
            // the home folder. For the preferences file these are .config/tandry-text, .config and
            // the home itself; the next parent no longer starts with the home path, which ends the
            // loop. For a file outside the home only the file changes owner.
            for (QString folder = QFileInfo(path).absolutePath(); folder.startsWith(m_session->homePath());
                 folder = QFileInfo(folder).absolutePath()) {
                if (::chown(QFile::encodeName(folder).constData(), user->pw_uid, user->pw_gid) != 0)
                    break;
            }
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid), 0);
        }
    }

    // The preferences have to be on disk before the program starts. They centre the palette and
    // mark the onboarding and the launch-at-login prompt as done, so that no other window takes
    // the focus from the editor under test.
    void startApp() {
        const QByteArray preferences = R"({"palette_window_position": "center", "has_completed_onboarding": true,
            "launch_at_login_prompt_dismissed": true, "auto_update_check_enabled": false})";
        writeUserFile(m_session->homePath() + QStringLiteral("/.config/tandry-text/preferences.json"), preferences);
        // The logging rule turns on the tandry categories, and 2>&1 brings stderr into the file as
        // well, since the waits and checks of these tests read app.log.
        ASSERT_TRUE(m_session->exec(QStringLiteral("env QT_LOGGING_RULES='tandry.*=true' %1 --autostart > %2 2>&1")
                                        .arg(QStringLiteral(TANDRY_CLI_PATH), m_session->userFile("app.log"))));
        ASSERT_TRUE(SwaySession::waitUntil([&] { return appLog().contains(QStringLiteral("started in")); }, 30s))
            << appLog().toStdString();
    }

    void pause(std::chrono::milliseconds time) {
        // The value is handed over as a parameter because a coroutine copies its parameters into
        // its own frame. A capture would live in the lambda object and be valid only as long as
        // that is.
        awaitTask([](std::chrono::milliseconds t) -> QCoro::Task<int> {
            co_await QCoro::sleepFor(t);
            co_return 0;
        }(time));
    }

    // Presses one chord and returns when the keyboard's task has finished. An empty modifier list
    // is a plain key press, as with Enter in the palette. The keys go to whichever window has the
    // focus, so callers first wait for the right one.
    void press(std::vector<std::uint32_t> modifiers, std::uint32_t key) {
        awaitTask(
            [](WlrVirtualKeyboard* keyboard, std::vector<std::uint32_t> mods, std::uint32_t k) -> QCoro::Task<int> {
                WlrVirtualKeyboard::Chord chord{std::move(mods), k};
                co_await keyboard->press(std::move(chord));
                co_return 0;
            }(m_wayland->keyboard(), std::move(modifiers), key));
    }

    void type(const QString& text) {
        awaitTask([](WlrVirtualKeyboard* keyboard, QString t) -> QCoro::Task<int> {
            co_await keyboard->type(std::move(t));
            co_return 0;
        }(m_wayland->keyboard(), text));
    }

    // An empty string means that no window is active, which matches none of the IDs the tests wait
    // for.
    QString activeAppId() {
        const auto active = m_wayland->toplevels()->active();
        return active ? active->appId : QString();
    }

    bool waitForActive(const QString& appId, std::chrono::milliseconds timeout = 20s) {
        return SwaySession::waitUntil([&] { return activeAppId() == appId; }, timeout);
    }

    // Without --no-newline, wl-paste would add a line end to the text, and the exact comparisons
    // would fail.
    QString clipboardText() {
        return QString::fromUtf8(m_session->run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}).out);
    }

    void setClipboardText(const QString& text) {
        m_session->run(QStringLiteral("wl-copy"), {text});
        // Reads the text back before going on, for up to 5 s, so that a hotkey pressed next does
        // not race with wl-copy.
        SwaySession::waitUntil([&] { return clipboardText() == text; }, 5s);
    }

    // mousepad on a document of its own, with everything selected.
    void openMousepadWithSelection(const QString& path, const QByteArray& text) {
        writeUserFile(path, text);
        ASSERT_TRUE(m_session->exec(QStringLiteral("env GDK_BACKEND=wayland mousepad '%1'").arg(path)));
        ASSERT_TRUE(waitForActive(QStringLiteral("mousepad"))) << m_session->windowAppIds().join(' ').toStdString();
        pause(700ms); // GTK maps the window before its text view takes keys
        // Ctrl+A selects the whole document, so a later paste replaces all of it and the saved
        // file can be compared as a whole.
        press({evdev::kLeftCtrl}, kA);
    }

    // Saves mousepad's document until it holds `expected` (the paste comes a
    // moment after the history row), or the time is up; answers the last text.
    QString savedDocument(const QString& path, const QString& expected) {
        QString text;
        // One Ctrl+S is not enough: a save made before the paste writes the old text. Each round
        // saves again, gives mousepad 150 ms to write, and reads the file. The last text read is
        // kept outside the lambda, so a timeout still shows what was there.
        SwaySession::waitUntil(
            [&] {
                press({evdev::kLeftCtrl}, kS);
                pause(150ms);
                QFile file(path);
                text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
                return text == expected;
            },
            8s, 100ms);
        return text;
    }

    int historyRows() {
        const QString path = m_session->homePath() + QStringLiteral("/.local/share/tandry-text/tandry_text.db");
        // SQLite creates a missing file when it opens it. Polling too early would then leave an
        // empty database, owned by the wrong user, in the application's place.
        if (!QFile::exists(path))
            return 0;
        // Stays -1 when the file cannot be opened or queried, for example before the table exists.
        // Neither 0 nor -1 equals the 1 that callers wait for, so they keep polling.
        int count = -1;
        {
            // The inner block destroys the query and the connection handle before removeDatabase,
            // which Qt requires. The name must be free again because every poll adds the
            // connection anew.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wayland-e2e"));
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM transform_history")) && query.next())
                    count = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("wayland-e2e"));
        return count;
    }

    void screenshot(const QString& name) {
        pause(300ms);
        // grim runs inside the session and writes to a place in the user's reach; this process
        // then copies the picture to the build folder.
        const QString inSession = m_session->userFile(name + QStringLiteral(".png"));
        m_session->run(QStringLiteral("grim"), {inSession});
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        // QFile::copy does not overwrite, so a picture from an earlier run would otherwise stay.
        QFile::remove(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        QFile::copy(inSession, folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Members are destroyed in reverse order, so even without TearDown the connection would go
    // before the session.
    std::unique_ptr<SwaySession> m_session;
    std::shared_ptr<WlrSession> m_wayland;
};

TEST_F(WaylandEndToEnd, ATransformBindingReplacesTheSelectionInANativeEditorAndRestoresTheClipboard) {
    startApp();
    EXPECT_TRUE(appLog().contains(QStringLiteral("keys: virtual keyboard"))) << appLog().toStdString();
    const QString document = m_session->userFile(QStringLiteral("note.txt"));
    openMousepadWithSelection(document, "hello world");
    // Differs from both the selection and the result, so that neither can be mistaken for a
    // restored clipboard.
    setClipboardText(QStringLiteral("what the user had copied"));

    press({evdev::kLeftCtrl, evdev::kLeftAlt}, kB);
    ASSERT_TRUE(SwaySession::waitUntil([&] { return historyRows() == 1; }, 15s)) << appLog().toStdString();
    EXPECT_TRUE(
        SwaySession::waitUntil([&] { return clipboardText() == QStringLiteral("what the user had copied"); }, 5s));
    // The 11 bytes of "hello world" encode to 16 characters: three full groups of three bytes give
    // 12, and the remaining two bytes give three more and one "=".
    EXPECT_EQ(savedDocument(document, QStringLiteral("aGVsbG8gd29ybGQ=")).toStdString(), "aGVsbG8gd29ybGQ=");
    screenshot(QStringLiteral("wayland_base64_in_mousepad"));
}

TEST_F(WaylandEndToEnd, ThePaletteCommandCapturesAndTheChosenTransformIsPastedBack) {
    startApp();
    const QString document = m_session->userFile(QStringLiteral("palette.txt"));
    openMousepadWithSelection(document, "hello world");

    press({evdev::kLeftCtrl, evdev::kLeftShift}, kComma);
    ASSERT_TRUE(waitForActive(QStringLiteral("tandry-text"), 15s))
        << m_session->windowAppIds().join(' ').toStdString() << "\n"
        << appLog().toStdString();
    pause(400ms);
    screenshot(QStringLiteral("wayland_palette_open"));
    // The typed text narrows the palette to the transform. Two presses of Enter follow, with the
    // preview between them, and only after the second is the history row awaited.
    type(QStringLiteral("snake"));
    pause(300ms);
    screenshot(QStringLiteral("wayland_palette_snake"));
    press({}, kEnter);
    pause(500ms);
    screenshot(QStringLiteral("wayland_palette_preview"));
    press({}, kEnter);

    ASSERT_TRUE(SwaySession::waitUntil([&] { return historyRows() == 1; }, 15s)) << appLog().toStdString();
    // The editor must have the focus again before savedDocument() presses Ctrl+S, or the palette
    // would get the keys.
    ASSERT_TRUE(waitForActive(QStringLiteral("mousepad")));
    EXPECT_EQ(savedDocument(document, QStringLiteral("hello_world")).toStdString(), "hello_world")
        << appLog().toStdString();
}

// foot with a job in raw mode that writes down every byte it gets: a Ctrl+C
// would arrive as byte 3 (and interrupt a job in a normal terminal), a
// Ctrl+V as byte 22. The selection (PRIMARY, what selecting with the mouse
// gives) is read without any key; the result goes in through foot's own
// paste key.
TEST_F(WaylandEndToEnd, InANativeTerminalTheSelectionIsReadAndPastedWithoutInterruptingTheJob) {
    startApp();
    const QString log = m_session->userFile(QStringLiteral("terminal.log"));
    // Creates the log beforehand under the session user's ownership, so that the shell's
    // redirection can open it and an early read finds an empty file.
    writeUserFile(log, "");
    // In raw mode the terminal driver passes control bytes on instead of turning them into
    // signals, so a stray Ctrl+C shows up in the log and does not end cat unseen.
    ASSERT_TRUE(m_session->exec(QStringLiteral("foot sh -c 'stty raw -echo; exec cat > %1'").arg(log)));
    ASSERT_TRUE(waitForActive(QStringLiteral("foot")));
    pause(500ms);
    m_session->run(QStringLiteral("wl-copy"), {QStringLiteral("--primary"), QStringLiteral("hello world")});
    pause(300ms);

    press({evdev::kLeftCtrl, evdev::kLeftAlt}, kB);
    ASSERT_TRUE(SwaySession::waitUntil([&] { return historyRows() == 1; }, 15s)) << appLog().toStdString();
    QByteArray seen;
    // The row may be there before the paste has reached the job, so the log is polled too. The
    // result of the wait is not needed: the checks below look at the last bytes read.
    SwaySession::waitUntil(
        [&] {
            QFile file(log);
            seen = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return seen.contains("aGVsbG8gd29ybGQ=");
        },
        8s);
    EXPECT_TRUE(seen.contains("aGVsbG8gd29ybGQ=")) << seen.toStdString() << "\n" << appLog().toStdString();
    EXPECT_FALSE(seen.contains('\x03')) << "the job got Ctrl+C";
    EXPECT_FALSE(seen.contains('\x16')) << "the job got Ctrl+V";
}

TEST_F(WaylandEndToEnd, TheCommandsSayWhenNoInstanceRuns) {
    // startApp() is not called here, so the command finds no instance. It must end by itself with
    // exit code 1 and explain itself on stderr, neither hanging nor starting the application.
    const SwaySession::Output output =
        m_session->run(QStringLiteral(TANDRY_CLI_PATH), {QStringLiteral("apply"), QStringLiteral("case.snake")});
    EXPECT_TRUE(output.finished);
    EXPECT_EQ(output.exitCode, 1);
    EXPECT_TRUE(output.err.contains("not running")) << output.err.toStdString();
}

} // namespace
