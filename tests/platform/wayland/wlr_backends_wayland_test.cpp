// Capture and paste-back in native Wayland programs (GTK's mousepad, the foot
// terminal) on a headless sway, through the wlroots backends: our own virtual
// keyboard, data control for the clipboard, foreign toplevels for the window.
//
// This process drives the session from outside, as a second client of the
// compositor: it types into the programs with the same virtual keyboard code
// (one keyboard, kept; wtype's one-keyboard-per-call loses keys and chords in
// GTK) and reads the clipboard with wl-paste as the session's user.

#include "desktop/clipboard_manager.h"
#include "platform/wayland/wlr_data_control.h"
#include "platform/wayland/wlr_desktop_backends.h"
#include "platform/wayland/wlr_session.h"
#include "platform/wayland/wlr_toplevel_tracker.h"
#include "platform/wayland/wlr_virtual_keyboard.h"
#include "support/await_task.h"
#include "support/sway_session.h"

#include <QCoroTimer>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

SwaySession* g_session = nullptr;
std::shared_ptr<WlrSession> g_wayland;

constexpr char kMousepadId[] = "mousepad";

// Each test starts on an empty desktop: windows left by the one before are
// closed (their documents were saved), so focus and selections are its own.
bool closeAllWindows();

#define SKIP_WITHOUT_SESSION()                                                                                         \
    do {                                                                                                               \
        if (!g_session || !g_session->isRunning())                                                                     \
            GTEST_SKIP() << "no sway session: " << (g_session ? g_session->error().toStdString() : "");                \
        if (!g_wayland)                                                                                                \
            GTEST_SKIP() << "cannot connect to the sway session";                                                      \
        ASSERT_TRUE(closeAllWindows()) << g_session->windowAppIds().join(' ').toStdString();                           \
    } while (false)

bool closeAllWindows() {
    g_session->swaymsg({QStringLiteral("[app_id=\".*\"] kill")});
    g_session->swaymsg({QStringLiteral("[class=\".*\"] kill")});
    return SwaySession::waitUntil([] { return g_session->windowAppIds().isEmpty(); }, 10s);
}

QString clipboardOutside() {
    const SwaySession::Output output = g_session->run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    return QString::fromUtf8(output.out);
}

void putOnClipboardOutside(const QString& text) {
    // wl-copy stays in the background serving the text, like a program that copied.
    g_session->run(QStringLiteral("wl-copy"), {text});
    SwaySession::waitUntil([&] { return clipboardOutside() == text; }, 5s);
}

void press(std::vector<std::uint32_t> modifiers, std::uint32_t key) {
    awaitTask([](std::vector<std::uint32_t> mods, std::uint32_t k) -> QCoro::Task<int> {
        WlrVirtualKeyboard::Chord chord{std::move(mods), k};
        co_await g_wayland->keyboard()->press(std::move(chord));
        co_return 0;
    }(std::move(modifiers), key));
}

void type(const QString& text) {
    awaitTask([](QString t) -> QCoro::Task<int> {
        co_await g_wayland->keyboard()->type(std::move(t));
        co_return 0;
    }(text));
}

constexpr std::uint32_t kA = 30, kS = 31;

ClipboardManager::Backends wlrBackends() {
    ClipboardManager::Backends backends;
    backends.simulator = std::make_unique<WlrKeystrokeSimulator>(g_wayland);
    backends.sequence = std::make_unique<WlrClipboardSequence>(g_wayland);
    backends.target = std::make_unique<WlrKeystrokeTarget>(g_wayland);
    backends.primary = std::make_unique<WlrPrimarySelection>(g_wayland);
    backends.clipboard = std::make_unique<WlrSystemClipboard>(g_wayland);
    return backends;
}

std::optional<WlrToplevelTracker::Toplevel> activeToplevel() {
    return g_wayland->toplevels()->active();
}

bool waitForActive(const QString& appId) {
    return SwaySession::waitUntil(
        [&] {
            const auto active = activeToplevel();
            return active && active->appId == appId;
        },
        20s);
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeUserFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    // The session's user edits and saves it.
    return g_session->run(QStringLiteral("true"), {}).ok() &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther);
}

// Opens mousepad on a document with the text and waits until it has the focus.
bool openMousepad(const QString& path, const QByteArray& text) {
    if (!writeUserFile(path, text))
        return false;
    g_session->exec(QStringLiteral("env GDK_BACKEND=wayland mousepad '%1'").arg(path));
    if (!waitForActive(QString::fromLatin1(kMousepadId)))
        return false;
    // GTK maps the window before its text view takes keys.
    awaitTask([]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(700ms);
        co_return 0;
    }());
    return true;
}

void saveAndCloseMousepad() {
    press({evdev::kLeftCtrl}, kS);
    awaitTask([]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(500ms);
        co_return 0;
    }());
}

TEST(WlrBackends, CapturesTheSelectionOfANativeGtkEditorAndPastesTheResultBack) {
    SKIP_WITHOUT_SESSION();
    const QString document = g_session->userFile(QStringLiteral("capture.txt"));
    ASSERT_TRUE(openMousepad(document, "hello world")) << g_session->windowAppIds().join(' ').toStdString();
    const auto editor = activeToplevel();
    ASSERT_TRUE(editor);

    putOnClipboardOutside(QStringLiteral("what the user had copied"));
    press({evdev::kLeftCtrl}, kA);

    ClipboardManager manager(wlrBackends());
    const QString captured = awaitTask(manager.captureSelectedText());
    EXPECT_EQ(captured.toStdString(), "hello world");
    EXPECT_EQ(manager.sourceWindow(), editor->id);
    // The copy went through the clipboard; what the user had there is back.
    EXPECT_EQ(clipboardOutside().toStdString(), "what the user had copied");

    const ClipboardManager::PasteOutcome outcome = awaitTask(manager.pasteBack(QStringLiteral("aGVsbG8gd29ybGQ=")));
    EXPECT_EQ(outcome, ClipboardManager::PasteOutcome::pasted);
    EXPECT_TRUE(
        SwaySession::waitUntil([] { return clipboardOutside() == QStringLiteral("what the user had copied"); }, 5s));

    saveAndCloseMousepad();
    EXPECT_TRUE(SwaySession::waitUntil([&] { return readFile(document) == QStringLiteral("aGVsbG8gd29ybGQ="); }, 10s))
        << readFile(document).toStdString();
}

TEST(WlrBackends, ActivatesTheSourceWindowAgainBeforePasting) {
    SKIP_WITHOUT_SESSION();
    const QString document = g_session->userFile(QStringLiteral("activate.txt"));
    ASSERT_TRUE(openMousepad(document, "snake case me"));
    press({evdev::kLeftCtrl}, kA);

    ClipboardManager manager(wlrBackends());
    EXPECT_EQ(awaitTask(manager.captureSelectedText()).toStdString(), "snake case me");

    // Another window takes the focus meanwhile (as the palette does).
    g_session->exec(QStringLiteral("foot --app-id=other-window sh -c 'sleep 60'"));
    ASSERT_TRUE(waitForActive(QStringLiteral("other-window")));

    EXPECT_EQ(awaitTask(manager.pasteBack(QStringLiteral("snake_case_me"))), ClipboardManager::PasteOutcome::pasted);
    EXPECT_EQ(activeToplevel()->appId.toStdString(), kMousepadId);
    saveAndCloseMousepad();
    EXPECT_TRUE(SwaySession::waitUntil([&] { return readFile(document) == QStringLiteral("snake_case_me"); }, 10s))
        << readFile(document).toStdString();
}

TEST(WlrBackends, ATerminalGetsItsOwnPasteKeyAndItsJobIsNotInterrupted) {
    SKIP_WITHOUT_SESSION();
    const QString log = g_session->userFile(QStringLiteral("terminal.log"));
    ASSERT_TRUE(writeUserFile(log, ""));
    // A job in the foreground that notes every line it reads and any Ctrl+C.
    g_session->exec(QStringLiteral("foot sh -c 'trap \"echo INTERRUPTED >> %1\" INT; "
                                   "while :; do IFS= read -r line && echo \"got $line\" >> %1; done'")
                        .arg(log));
    ASSERT_TRUE(waitForActive(QStringLiteral("foot")));
    awaitTask([]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(500ms);
        co_return 0;
    }());

    ClipboardManager manager(wlrBackends());
    // Nothing is selected there: the terminal's own copy key copies nothing.
    EXPECT_EQ(awaitTask(manager.captureSelectedText()).toStdString(), "");
    ASSERT_TRUE(manager.sourceTerminal());
    EXPECT_EQ(manager.sourceTerminal()->name.toStdString(), "foot");

    EXPECT_EQ(awaitTask(manager.pasteBack(QStringLiteral("pasted line\n"))), ClipboardManager::PasteOutcome::pasted);
    EXPECT_TRUE(SwaySession::waitUntil([&] { return readFile(log).contains(QStringLiteral("got pasted line")); }, 10s))
        << readFile(log).toStdString();
    EXPECT_FALSE(readFile(log).contains(QStringLiteral("INTERRUPTED"))) << readFile(log).toStdString();
}

TEST(WlrBackends, ReadsATerminalSelectionFromThePrimarySelection) {
    SKIP_WITHOUT_SESSION();
    if (!g_wayland->protocols().dataControlPrimary)
        GTEST_SKIP() << "the compositor's data control has no primary selection";
    g_session->exec(QStringLiteral("foot --app-id=foot sh -c 'sleep 60'"));
    ASSERT_TRUE(waitForActive(QStringLiteral("foot")));
    // What selecting with the mouse in foot does: the terminal takes PRIMARY.
    // The test sets it from outside while foot is the active window.
    g_session->run(QStringLiteral("wl-copy"), {QStringLiteral("--primary"), QStringLiteral("ls -la /tmp")});
    ASSERT_TRUE(SwaySession::waitUntil(
        [] { return g_wayland->dataControl()->primaryText() == QStringLiteral("ls -la /tmp"); }, 5s));

    putOnClipboardOutside(QStringLiteral("clipboard stays"));
    ClipboardManager manager(wlrBackends());
    EXPECT_EQ(awaitTask(manager.captureSelectedText()).toStdString(), "ls -la /tmp");
    EXPECT_EQ(clipboardOutside().toStdString(), "clipboard stays");
}

TEST(WlrBackends, RestoresEveryFormatTheClipboardHeld) {
    SKIP_WITHOUT_SESSION();
    const QString document = g_session->userFile(QStringLiteral("formats.txt"));
    ASSERT_TRUE(openMousepad(document, "x"));
    // An HTML snippet with its plain-text form, offered by this process.
    const QByteArray html = "<b>bold</b>";
    g_wayland->dataControl()->offer(
        WlrDataControl::Selection::clipboard,
        {{QStringLiteral("text/html"), html}, {QStringLiteral("text/plain;charset=utf-8"), QByteArray("bold")}});
    ASSERT_TRUE(SwaySession::waitUntil([] { return clipboardOutside() == QStringLiteral("bold"); }, 5s));

    press({evdev::kLeftCtrl}, kA);
    ClipboardManager manager(wlrBackends());
    EXPECT_EQ(awaitTask(manager.captureSelectedText()).toStdString(), "x");
    const SwaySession::Output restored =
        g_session->run(QStringLiteral("wl-paste"),
                       {QStringLiteral("--no-newline"), QStringLiteral("--type"), QStringLiteral("text/html")});
    EXPECT_EQ(restored.out.toStdString(), html.toStdString());
    saveAndCloseMousepad();
}

} // namespace

// sway must run before the application object exists, so this test brings
// its own entry point.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SwaySession session(SwaySession::Options{});
    g_session = &session;
    if (session.isRunning())
        g_wayland = WlrSession::connect(session.waylandSocket());
    const int result = RUN_ALL_TESTS();
    g_wayland.reset();
    g_session = nullptr;
    return result;
}
