// The X11 pieces that make terminals safe, against a real lxterminal on a
// private X server: its WM_CLASS, who holds PRIMARY, and its own copy key.

#include "platform/x11/x11_keystroke_simulator.h"
#include "platform/x11/x11_keystroke_target.h"
#include "platform/x11/x11_primary_selection.h"
#include "support/x11_session.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Borrowed from main(), which owns the session, sets this just before the tests run and clears it
// afterwards. Null means that the tools were missing.
X11Session* g_session = nullptr;
// The window id as xdotool prints it, in decimal. Still empty when no terminal was found, which
// makes the tests skip.
QString g_terminalWindow;
// The first line the terminal shows, so a selection made there has to be a prefix of it. It is
// pasted into a single-quoted shell string and must not contain a single quote.
const QString kShownText = QStringLiteral("copy me from the terminal, please");

// The first element is the program, so the list must not be empty. A failing command is recorded
// as a test failure, but the test goes on with whatever was printed.
QString run(const QStringList& command) {
    const X11Session::Output output = g_session->run(command.first(), command.mid(1));
    EXPECT_TRUE(output.ok()) << command.join(u' ').toStdString() << ": " << output.err.toStdString();
    return QString::fromUtf8(output.out);
}

QString terminalWindow() {
    return g_terminalWindow;
}

// lxterminal without its menu bar, so that its first line of text is at the
// top of the window. It reads its settings from the session's home, which
// exists only once the session does.
bool startTerminal(X11Session& session, const QString& script) {
    // Uses the session passed in because g_session is not set yet at this point. The settings have
    // to be on disk before the terminal starts, as it reads them then.
    const QString config = session.homePath() + QStringLiteral("/.config/lxterminal");
    QFile settings(config + QStringLiteral("/lxterminal.conf"));
    if (!QDir().mkpath(config) || !settings.open(QIODevice::WriteOnly))
        return false;
    settings.write("[general]\nhidemenubar=true\nhidescrollbar=true\n");
    settings.close();
    if (!session.start(QStringLiteral("lxterminal"), {QStringLiteral("--no-remote"), QStringLiteral("-e"), script}))
        return false;
    return X11Session::waitUntil(
        [&] {
            const X11Session::Output found =
                session.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--class"), QStringLiteral("^lxterminal$")});
            // xdotool prints one id per line and the last one is taken. With no output, split()
            // still gives one empty element, so last() is valid and the check below keeps polling.
            g_terminalWindow = QString::fromLatin1(found.out.trimmed().split('\n').last());
            return found.ok() && !g_terminalWindow.isEmpty();
        },
        20s);
}

// Drags over the first line of the terminal, as a user selects text.
void selectInTerminal() {
    const QString info = run({QStringLiteral("xwininfo"), QStringLiteral("-id"), terminalWindow()});
    // Picks one number out of the xwininfo text: a line "Absolute upper-left X:  40" gives 40. A
    // minus sign is allowed for windows that reach off the screen; a label that is not found gives
    // 0.
    auto number = [&](const char* label) {
        return QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"))
            .match(info)
            .captured(1)
            .toInt();
    };
    const int left = number("Absolute upper-left X");
    // Eight pixels down lands in the first line of text, which holds only because the menu bar is
    // hidden.
    const int y = number("Absolute upper-left Y") + 8;
    // Waits until the window is really active. Activating needs a window manager, which is why
    // main() asks for one.
    run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"), QStringLiteral("--sync"), terminalWindow()});
    // One xdotool call does the whole drag: with the window at x = 40 it presses at 43, moves to
    // 100 and on to 160, and releases there.
    run({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(left + 3), QString::number(y),
         QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(left + 60),
         QString::number(y), QStringLiteral("mousemove"), QString::number(left + 120), QString::number(y),
         QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Reads the selection in a separate process, so it sees what other programs would get. Failure is
// an empty string and not a test failure, unlike run(), because callers poll this until an owner
// has turned up.
QString selectionOutside(const char* selection) {
    const X11Session::Output out = g_session->run(
        QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
    return out.ok() ? QString::fromUtf8(out.out) : QString();
}

// A macro because GTEST_SKIP() returns from the function it stands in, which has to be the test
// itself.
#define REQUIRE_SESSION()                                                                                              \
    if (!g_session || !g_session->isRunning() || g_terminalWindow.isEmpty())                                           \
    GTEST_SKIP() << "no private X session with lxterminal: " << (g_session ? g_session->error().toStdString() : "none")

} // namespace

TEST(X11TerminalBackends, WindowClassIsReadAndAGoneWindowHasNone) {
    REQUIRE_SESSION();
    auto target = X11KeystrokeTarget::fromApplication();
    ASSERT_TRUE(target);
    const auto windowClass = target->windowClass(terminalWindow().toULongLong());
    ASSERT_TRUE(windowClass.has_value());
    EXPECT_EQ(windowClass->instanceName, QStringLiteral("lxterminal"));
    EXPECT_EQ(windowClass->className, QStringLiteral("Lxterminal"));

    // A window that was destroyed meanwhile: no name, and no X error ends the process.
    QWindow gone;
    // Creates the native window without showing it, so that there is a real id to read before the
    // window is destroyed.
    gone.create();
    const auto goneId = static_cast<KeystrokeTarget::WindowId>(gone.winId());
    gone.destroy();
    EXPECT_EQ(target->windowClass(goneId), std::nullopt);
}

TEST(X11TerminalBackends, PrimaryCountsOnlyWhileTheTerminalHoldsIt) {
    REQUIRE_SESSION();
    auto primary = X11PrimarySelection::fromApplication();
    ASSERT_TRUE(primary);
    const auto terminal = static_cast<KeystrokeTarget::WindowId>(terminalWindow().toULongLong());

    selectInTerminal();
    // The terminal takes PRIMARY while it handles the mouse events, some time after xdotool has
    // returned.
    ASSERT_TRUE(X11Session::waitUntil([&] { return primary->isHeldBy(terminal); }, 5s));
    const QString selected = primary->text();
    // An empty string is a prefix of anything, so the length check is what proves that something
    // was selected.
    EXPECT_TRUE(kShownText.startsWith(selected) && selected.size() > 5) << selected.toStdString();
    EXPECT_EQ(selected, selectionOutside("primary"));

    // Another program's selection is not the terminal's, even though PRIMARY has text.
    QWidget other;
    other.show();
    EXPECT_FALSE(primary->isHeldBy(static_cast<KeystrokeTarget::WindowId>(other.winId())));
    // setText() is not told about the widget, yet the widget's window has to count as the holder
    // below: the match is expected by program, not by the exact window that owns the selection.
    primary->setText(QStringLiteral("selected elsewhere"));
    ASSERT_TRUE(X11Session::waitUntil([&] { return !primary->isHeldBy(terminal); }, 5s));
    EXPECT_TRUE(primary->isHeldBy(static_cast<KeystrokeTarget::WindowId>(other.winId())));
    EXPECT_EQ(selectionOutside("primary"), QStringLiteral("selected elsewhere"));
}

TEST(X11TerminalBackends, CtrlShiftCMakesTheTerminalCopyItsSelection) {
    REQUIRE_SESSION();
    auto simulator = X11KeystrokeSimulator::fromApplication();
    ASSERT_TRUE(simulator);
    selectInTerminal();
    QString selected;
    // The text is kept now because it is what the clipboard is compared with after the shortcut.
    ASSERT_TRUE(X11Session::waitUntil(
        [&] {
            selected = selectionOutside("primary");
            return selected.size() > 5;
        },
        5s));
    // The hotkey's modifiers are still down when the key goes out.
    run({QStringLiteral("xdotool"), QStringLiteral("keydown"), QStringLiteral("alt")});
    QCoro::waitFor(simulator->simulateTerminalShortcut(TerminalShortcut::ctrlShiftC));
    EXPECT_TRUE(X11Session::waitUntil([&] { return selectionOutside("clipboard") == selected; }, 5s))
        << selectionOutside("clipboard").toStdString();
}

// The X server must exist before the QApplication connects, so this test
// brings its own entry point instead of the shared one.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing needs no display, so it returns before a server or a terminal is started.
    if (GTEST_FLAG_GET(list_tests)) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }

    // Settings, data and cache go to a temporary directory. The variables are set before the
    // QApplication exists, so nothing in it can pick up the user's own paths.
    QTemporaryDir profile;
    qputenv("XDG_CONFIG_HOME", (profile.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (profile.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (profile.path() + "/cache").toUtf8());
    qputenv("TANDRY_TEST_PROFILE", profile.path().toUtf8());
    const QString script = profile.path() + QStringLiteral("/show.sh");
    {
        // The block closes the file, so the script is completely written before the terminal runs
        // it. Its final sleep keeps the terminal open, since the window would close once the
        // script ended.
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nprintf '%s\\n' '" + kShownText.toUtf8() + "'\nexec sleep 600\n");
        // The terminal is given the script's path as its command, so the file has to be
        // executable.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    X11Session::Options options;
    options.windowManager = true;
    // Declared before the application so that it outlives the connection to
    // its display.
    const bool haveTools = X11Session::missingTools(options).isEmpty() &&
                           !QStandardPaths::findExecutable(QStringLiteral("lxterminal")).isEmpty() &&
                           !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
    std::unique_ptr<X11Session> session;
    if (haveTools)
        session = std::make_unique<X11Session>(options);
    // The terminal is tried only on a running session. The environment has to be settled here,
    // before QApplication picks its platform and display; in the other case it starts offscreen
    // and the tests skip.
    if (session && session->isRunning() && startTerminal(*session, script))
        session->exportToProcess();
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandry-text"));
    QApplication::setQuitOnLastWindowClosed(false);
    g_session = session.get();
    const int result = RUN_ALL_TESTS();
    g_session = nullptr;
    return result;
}
