// The tray application end to end on a private X11 desktop (Xvfb, openbox,
// trayer) with mousepad as the foreign program: the real binary, real
// hotkeys, real clipboard, real autostart file and database.

#include "support/x11_session.h"

#include "core/models/hotkey_chord.h"
#include "core/models/key_tables.h"
#include "core/models/transform_hotkey.h"
#include "desktop/app_action_collection.h"
#include "desktop/palette_placement.h"
#include "desktop/tray_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
using json = nlohmann::ordered_json;

// A window as xwininfo describes it, with the position in screen coordinates. The id stays text
// because it is only handed on to xdotool, xwininfo and xprop. viewable means that the window and
// all its parents are mapped.
struct WindowGeometry {
    QString id;
    QRect rect;
    bool viewable = false;
};

// Each test gets its own X session, editor and profile. The app is not started in SetUp, because a
// test has to write the preferences it reads first: writePreferences(), then startApp(), then keys
// or commands through the session.
class DesktopEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QStringList missing = X11Session::missingTools(sessionOptions());
        if (!missing.isEmpty())
            GTEST_SKIP() << "missing tools: " << missing.join(u' ').toStdString();
        ASSERT_TRUE(m_profile.isValid());
        // The note has to be named and written before the session is created, because
        // sessionOptions() passes its path to the editor as the file to open. The earlier call for
        // missingTools runs while the path is still empty.
        m_document = m_profile.filePath(QStringLiteral("note.txt"));
        writeFile(m_document, "hello e2e");
        m_session = std::make_unique<X11Session>(sessionOptions());
        ASSERT_TRUE(m_session->isRunning()) << m_session->error().toStdString();
    }

    void TearDown() override {
        // The app is a client of the session's X server, so it is ended before the session. After
        // a skip, or a test that quit the app itself, there is nothing to kill.
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->kill();
            m_app->waitForFinished(5000);
        }
        m_app.reset();
        m_session.reset();
    }

    X11Session::Options sessionOptions() const {
        X11Session::Options options;
        options.windowManager = true;
        options.trayHost = true;
        options.foreignApp = {QStringLiteral("mousepad"), m_document};
        return options;
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        // Creates the parent folders too, which the fresh profile doesn't have yet. The file is
        // closed on return, so a program started next reads the full content.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString configHome() const { return m_profile.filePath(QStringLiteral("config")); }

    // Preferences: a skip-preview hotkey Ctrl+Alt+U for UPPERCASE, the palette at the top right.
    void writePreferences() {
        // The key is given as a HID usage, by position and not by character. Letters start at 0x04
        // for A, and U is twenty further on: 0x04 + 20 = 0x18.
        const HotkeyChord chord =
            HotkeyChord::create(KeyboardKey::physical(kHidKeyboardPage | 0x18),
                                QList<HotkeyModifier>{HotkeyModifier::control, HotkeyModifier::alt});
        const TransformHotkey upper{QStringLiteral("case.upper"), chord, true};
        // The hotkey list is stored as a string that holds JSON, not as a nested array, hence the
        // inner dump(). The two flags for onboarding and the login prompt keep those windows away,
        // which mainWindow() could otherwise take for the app's own.
        const json prefs = {{"transform_hotkeys", json::array({upper.toJson()}).dump()},
                            {"palette_window_position", "topRight"},
                            {"has_completed_onboarding", true},
                            {"launch_at_login_prompt_dismissed", true},
                            {"auto_update_check_enabled", false}};
        writeFile(configHome() + QStringLiteral("/tandry-text/preferences.json"),
                  QByteArray::fromStdString(prefs.dump()));
    }

    // Starts the program on the session's display with the test's own profile, and returns once
    // its tray icon can be seen. The icon is the sign to wait for, because a start with
    // --autostart opens no window.
    void startApp(const QStringList& arguments) {
        m_app = std::make_unique<QProcess>();
        QProcessEnvironment env = m_session->environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tandry.*=true"));
        m_app->setProcessEnvironment(env);
        // Puts errors and log lines into one stream, which the failure messages of the tests print
        // through readAll().
        m_app->setProcessChannelMode(QProcess::MergedChannels);
        m_app->start(QStringLiteral(TANDRY_CLI_PATH), arguments);
        ASSERT_TRUE(m_app->waitForStarted(10000));
        ASSERT_TRUE(X11Session::waitUntil([&] { return trayIcon().has_value(); }, 15s))
            << "no tray icon; app output: " << m_app->readAll().toStdString() << "\nwindows: " << describeWindows();
    }

    // For commands that have to succeed: a failure is recorded along with the error output, and
    // the test goes on. Where failing is a normal answer, as for a search without a match, call
    // m_session->run directly.
    QString run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
        const X11Session::Output output = m_session->run(program, args, input);
        EXPECT_TRUE(output.ok()) << program.toStdString() << " " << args.join(u' ').toStdString() << ": "
                                 << output.err.toStdString();
        return QString::fromUtf8(output.out);
    }

    // Every window named "Tandry Text" with its geometry and map state.
    QList<WindowGeometry> ourWindows() {
        QList<WindowGeometry> windows;
        // The search goes by window class, not by title, and takes in hidden windows, so callers
        // have to look at viewable themselves.
        const X11Session::Output found =
            m_session->run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("^tandry-text$")});
        for (const QString& id : QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts)) {
            const QString info =
                QString::fromUtf8(m_session->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out);
            // Reads the number after a label: "Width: 550" gives 550. The minus sign is allowed
            // for, since a window can lie partly off the screen. A missing label gives 0, so a
            // window that closed after the search ends up as an empty, hidden entry that neither
            // trayIcon() nor mainWindow() accepts.
            auto number = [&](const char* label) {
                const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
                return re.match(info).captured(1).toInt();
            };
            windows.append({id,
                            QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                                  number("Height")),
                            info.contains(QStringLiteral("IsViewable"))});
        }
        return windows;
    }

    // Text for failure messages: the app's windows, then the lines of the window tree that concern
    // the app or the tray host, which show where an icon ended up.
    std::string describeWindows() {
        std::string out;
        for (const WindowGeometry& w : ourWindows())
            out += w.id.toStdString() + " " + std::to_string(w.rect.x()) + "," + std::to_string(w.rect.y()) + " " +
                   std::to_string(w.rect.width()) + "x" + std::to_string(w.rect.height()) +
                   (w.viewable ? " viewable" : " hidden") + "; ";
        const X11Session::Output tree =
            m_session->run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        // Without its first letter the word matches both "Tandry" and "tandry".
        for (const QString& line : QString::fromUtf8(tree.out).split(u'\n'))
            if (line.contains(QStringLiteral("andry")) || line.contains(QStringLiteral("trayer")))
                out += "\n  " + line.toStdString();
        return out;
    }

    // The icon and the windows share one class, so size tells them apart: a visible window 5 to 63
    // pixels wide and less than 64 high is the icon.
    std::optional<WindowGeometry> trayIcon() {
        for (const WindowGeometry& window : ourWindows())
            if (window.viewable && window.rect.width() < 64 && window.rect.height() < 64 && window.rect.width() > 4)
                return window;
        return std::nullopt;
    }

    // Stands for the palette (550 wide) as well as the full window (1000 wide); tests that care
    // which one it is check the size. Visible windows from 64 to 299 wide, as a menu might be,
    // count as neither this nor the icon.
    std::optional<WindowGeometry> mainWindow() {
        for (const WindowGeometry& window : ourWindows())
            if (window.viewable && window.rect.width() >= 300)
                return window;
        return std::nullopt;
    }

    void focusEditorAndSelectAll() {
        // Waits until the editor has the focus, as the select-all key goes to whatever window is
        // active. --clearmodifiers keeps modifiers that are still held down from changing the key.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
        run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    }

    // Reads the editor's content by way of its file: save with Ctrl+S, then poll until the file no
    // longer holds the starting text. If nothing changed, the starting text comes back after five
    // seconds and the caller's comparison fails on it.
    QByteArray editorText() {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+s")});
        QByteArray text;
        X11Session::waitUntil(
            [&] {
                QFile file(m_document);
                text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                return text != "hello e2e";
            },
            5s);
        return text;
    }

    // Opens the tray menu with a right click and picks the entry with `key`.
    void pickTrayItem(const QString& key) {
        // Builds the same menu inside the test only to count how many times Down must be pressed.
        // Its options have to fit the running app, or the count leads to another entry.
        AppActionCollection actions(AppActionCollection::Options{true, true, false});
        int presses = 0;
        for (const TrayMenuItem& item : TrayService(actions).menuItems()) {
            // The Down key passes over separators, so they don't count.
            if (item.kind == TrayMenuItem::Kind::separator)
                continue;
            // Counted before the comparison because an opened menu has no entry selected yet: the
            // first entry takes one press, not none.
            ++presses;
            if (item.key == key)
                break;
        }
        const std::optional<WindowGeometry> icon = trayIcon();
        ASSERT_TRUE(icon);
        const QPoint centre = icon->rect.center();
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                        QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("3")});
        // The menu needs a moment to open and take the keyboard; keys sent earlier would go to the
        // editor.
        QTest::qWait(400);
        QStringList keys = {QStringLiteral("key")};
        for (int i = 0; i < presses; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        run(QStringLiteral("xdotool"), keys);
    }

    // Counts the finished UPPERCASE runs in the app's own database. It returns -1 as long as the
    // database or the table can't be read, so a wait for 1 simply goes on until the app has
    // created them.
    int historyRows() {
        int count = -1;
        {
            // Opened anew under its own connection name on each call. The block ends before
            // removeDatabase because Qt wants no database or query object left on a connection
            // when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e"));
            db.setDatabaseName(m_profile.filePath(QStringLiteral("data/tandry-text/tandry_text.db")));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(
                        QStringLiteral("SELECT COUNT(*) FROM transform_history WHERE transform_id = 'case.upper'")) &&
                    query.next())
                    count = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("e2e"));
        return count;
    }

    QTemporaryDir m_profile;
    QString m_document;
    std::unique_ptr<X11Session> m_session;
    std::unique_ptr<QProcess> m_app;
};

// The hotkey run borrows the clipboard to copy and paste, so this test puts something there that
// is not text and checks that it comes back unchanged.
TEST_F(DesktopEndToEnd, HeadlessHotkeyReplacesTheSelectionAndKeepsTheClipboard) {
    writePreferences();
    startApp({QStringLiteral("--autostart")});
    EXPECT_FALSE(mainWindow()) << "an autostart must not show the window";

    // The user had an image on the clipboard.
    const QString image = m_profile.filePath(QStringLiteral("pixel.png"));
    run(QStringLiteral("convert"),
        {QStringLiteral("-size"), QStringLiteral("3x2"), QStringLiteral("xc:#ff8800"), image});
    QFile imageFile(image);
    ASSERT_TRUE(imageFile.open(QIODevice::ReadOnly));
    // Kept for the comparison at the end, which is byte for byte: an image that was decoded and
    // encoded again could differ.
    const QByteArray png = imageFile.readAll();
    ASSERT_TRUE(m_session->start(QStringLiteral("xclip"),
                                 {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                  QStringLiteral("image/png"), QStringLiteral("-i"), image}));
    // Gives xclip time to take over the clipboard before the app reads it.
    QTest::qWait(300);

    focusEditorAndSelectAll();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+u")});
    // The history row shows that the transform ran and was recorded. It says nothing yet about the
    // paste, hence the extra wait after it.
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s)) << m_app->readAll().toStdString();
    QTest::qWait(500); // the paste and the clipboard restore
    EXPECT_EQ(editorText(), QByteArray("HELLO E2E"));
    EXPECT_FALSE(mainWindow()) << "a headless run must not show the window";

    // Asks for image/png by name, so the check fails if only some other form of the clipboard
    // content was put back.
    const X11Session::Output restored = m_session->run(
        QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                  QStringLiteral("image/png"), QStringLiteral("-o")});
    EXPECT_TRUE(restored.ok());
    EXPECT_EQ(restored.out, png) << "the image the user had copied is back";
}

TEST_F(DesktopEndToEnd, HeadlessHotkeyPutsEarlierClipboardTextBack) {
    writePreferences();
    startApp({QStringLiteral("--autostart")});
    // The text goes in through standard input without a line break at the end, so the output can
    // be compared exactly.
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")},
        "text copied earlier");
    focusEditorAndSelectAll();
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+u")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s));
    QTest::qWait(500);
    EXPECT_EQ(editorText(), QByteArray("HELLO E2E"));
    EXPECT_EQ(
        run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}),
        QStringLiteral("text copied earlier"));
}

TEST_F(DesktopEndToEnd, PaletteHotkeyOpensThePaletteAtItsPlaceWithTheSelection) {
    writePreferences();
    startApp({QStringLiteral("--autostart")});
    focusEditorAndSelectAll();
    // writePreferences() sets no hotkey for the palette, so this is the one the app comes with.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+comma")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return mainWindow().has_value(); }, 10s)) << m_app->readAll().toStdString();
    const WindowGeometry palette = *mainWindow();
    EXPECT_EQ(palette.rect.size(), QSize(550, 450));

    // Top right of the work area (the tray host's strut is not part of it).
    const QStringList area = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")})
                                 .section(u'=', 1)
                                 .split(u',');
    ASSERT_GE(area.size(), 4);
    const QRect workArea(area[0].trimmed().toInt(), area[1].trimmed().toInt(), area[2].trimmed().toInt(),
                         area[3].trimmed().toInt());
    // The expected point comes from the app's own placement function. This checks that the window
    // went where the function says, with the work area as the window manager reports it, not the
    // function's arithmetic.
    EXPECT_EQ(palette.rect.topLeft(), palettePositionOrigin(PalettePosition::topRight, QSize(550, 450), workArea));

    // Frameless, above the others, no taskbar entry.
    const QString props = run(QStringLiteral("xprop"), {QStringLiteral("-id"), palette.id});
    EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << props.toStdString();
    EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << props.toStdString();
    // The four values are the borders the window manager adds on the left, right, top and bottom.
    // No frame shows up either as four zeros or as a property that isn't set.
    const QString frame =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), palette.id, QStringLiteral("_NET_FRAME_EXTENTS")});
    EXPECT_TRUE(frame.contains(QStringLiteral("0, 0, 0, 0")) || frame.contains(QStringLiteral("not found")))
        << frame.toStdString();

    // What the palette does with the captured text is tested in palette_e2e_x11_test.
}

// What a desktop's own shortcut runs (sway's bindsym ... exec, a GNOME or KDE
// custom shortcut): a second process of the real binary, nothing pressed.
TEST_F(DesktopEndToEnd, CommandsBoundInTheDesktopDoWhatTheHotkeysDo) {
    writePreferences();
    startApp({QStringLiteral("--autostart")});
    // Runs the program a second time with arguments and expects it to end by itself with exit code
    // 0. It gets the session's environment without the test profile, so a row in the profile's
    // history must come from the instance already running.
    const auto command = [&](const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(m_session->environment());
        process.start(QStringLiteral(TANDRY_CLI_PATH), args);
        EXPECT_TRUE(X11Session::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15s));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };

    // UPPERCASE has a skip-preview hotkey: replaced in place, no window.
    focusEditorAndSelectAll();
    command({QStringLiteral("apply"), QStringLiteral("case.upper")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return historyRows() == 1; }, 10s)) << m_app->readAll().toStdString();
    QTest::qWait(500); // the paste and the clipboard restore
    EXPECT_EQ(editorText(), QByteArray("HELLO E2E"));
    EXPECT_FALSE(mainWindow()) << "a headless run must not show the window";

    // The editor now holds the changed text. It is focused and selected again so that the palette
    // command also starts from a selection.
    focusEditorAndSelectAll();
    command({QStringLiteral("palette")});
    ASSERT_TRUE(X11Session::waitUntil([&] { return mainWindow().has_value(); }, 10s)) << m_app->readAll().toStdString();
    EXPECT_EQ(mainWindow()->rect.size(), QSize(550, 450));
}

TEST_F(DesktopEndToEnd, TrayTogglesLaunchAtLoginAndQuits) {
    writePreferences();
    startApp({QStringLiteral("--autostart")});
    const QString autostart = configHome() + QStringLiteral("/autostart/tandry-text.desktop");
    // The entry must be missing at first, or its presence later would prove nothing about the
    // menu.
    ASSERT_FALSE(QFile::exists(autostart));

    pickTrayItem(QStringLiteral("launch_at_login"));
    ASSERT_TRUE(X11Session::waitUntil([&] { return QFile::exists(autostart); }, 10s)) << m_app->readAll().toStdString();
    QFile entry(autostart);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("--autostart"));
    // It starts what the user started, the launcher, not the full program behind it.
    EXPECT_TRUE(text.contains(QFileInfo(QStringLiteral(TANDRY_CLI_PATH)).canonicalFilePath().toUtf8()))
        << text.toStdString();
    EXPECT_FALSE(text.contains("lib/tandry-text")) << text.toStdString();

    // The entry is a toggle: choosing it again has to remove the file, not rewrite it with
    // autostart turned off.
    pickTrayItem(QStringLiteral("launch_at_login"));
    EXPECT_TRUE(X11Session::waitUntil([&] { return !QFile::exists(autostart); }, 10s));

    pickTrayItem(QStringLiteral("quit"));
    ASSERT_TRUE(X11Session::waitUntil([&] { return m_app->state() == QProcess::NotRunning; }, 10s));
    // Both checks are needed: the exit code has a meaning only when the process ended by itself
    // and did not crash.
    EXPECT_EQ(m_app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app->exitCode(), 0);
}

TEST_F(DesktopEndToEnd, SecondStartShowsTheRunningInstanceInsteadOfAnotherIcon) {
    writePreferences();
    startApp({QStringLiteral("--autostart")});
    QProcess second;
    // Uses the same folders as startApp(), so both processes share one profile, as two starts by
    // the same user would.
    QProcessEnvironment env = m_session->environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("data")));
    second.setProcessEnvironment(env);
    // Without --autostart, the way a user starts it by hand: this start asks for a window, and the
    // running instance has to show it.
    second.start(QStringLiteral(TANDRY_CLI_PATH), QStringList());
    ASSERT_TRUE(X11Session::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 15s));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(X11Session::waitUntil([&] { return mainWindow().has_value(); }, 10s));
    // The size tells the full window from the palette, which mainWindow() would also accept.
    EXPECT_EQ(mainWindow()->rect.size(), QSize(1000, 700));
    // A second instance with a tray icon of its own would make this 2.
    int icons = 0;
    for (const WindowGeometry& window : ourWindows())
        icons += window.viewable && window.rect.width() < 64 ? 1 : 0;
    EXPECT_EQ(icons, 1);
}

} // namespace
