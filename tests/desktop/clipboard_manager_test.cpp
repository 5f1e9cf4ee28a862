/*
 * Runs the clipboard manager on the real Qt clipboard with fakes for keystrokes, the clipboard
 * sequence number, window focus and the primary selection. A capture sends a copy key, waits for
 * the clipboard to change, takes the text and puts the earlier content back; a paste places its
 * text, returns to the source window, sends a key and restores likewise. Hooks on the fakes play
 * the other program, changing the clipboard at a chosen moment or recording what it holds when a
 * key arrives. The clipboard is shared by the whole process, so each test sets the content it
 * starts from.
 */
#include "desktop/clipboard_manager.h"

#include "support/fake_clipboard_sequence.h"
#include "support/fake_keystroke_simulator.h"
#include "support/fake_keystroke_target.h"
#include "support/fake_primary_selection.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;

namespace {

using Formats = std::map<QString, QByteArray>;

// All formats go into one QMimeData, which the clipboard takes over; the caller must not delete
// it.
void setClipboard(const Formats& formats) {
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : formats)
        data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

void setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// Copies every format into a map, so one comparison finds lost, added and altered formats alike.
// No data at all gives an empty map.
Formats clipboardFormats() {
    Formats formats;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return formats;
    for (const QString& format : data->formats())
        formats[format] = data->data(format);
    return formats;
}

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

const QByteArray kPngBytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");

// The private format begins with a zero byte, so its length is passed explicitly; without it the
// bytes would be read as an empty C string.
Formats richFormats() {
    return {{QStringLiteral("text/plain"), QByteArrayLiteral("before")},
            {QStringLiteral("text/html"), QByteArrayLiteral("<b>before</b>")},
            {QStringLiteral("image/png"), kPngBytes},
            {QStringLiteral("application/x-tandry-test"), QByteArray("\x00\x01\xff", 3)}};
}

// Global because a Qt message handler is a plain function and cannot capture anything.
QStringList g_warnings;

// Keeps warnings of the clipboard category and drops every other message while it is installed.
void captureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && QByteArray(context.category) == "tandry.clipboard")
        g_warnings.append(message);
}

// One manager on recording fakes; the raw pointers stay valid as long as it lives.
struct Rig {
    // The raw pointers are taken before ownership moves into the manager, since the local
    // unique_ptrs are empty afterwards. An empty sequenceStart stands for a system that offers no
    // sequence number.
    explicit Rig(std::optional<std::uint32_t> sequenceStart = 7u,
                 ClipboardManager::Timing timing = ClipboardManager::Timing()) {
        auto simulatorOwned = std::make_unique<FakeKeystrokeSimulator>();
        auto sequenceOwned = std::make_unique<FakeClipboardSequence>(sequenceStart);
        auto targetOwned = std::make_unique<FakeKeystrokeTarget>();
        auto primaryOwned = std::make_unique<FakePrimarySelection>();
        simulator = simulatorOwned.get();
        sequence = sequenceOwned.get();
        target = targetOwned.get();
        primary = primaryOwned.get();
        manager = std::make_unique<ClipboardManager>(
            ClipboardManager::Backends{std::move(simulatorOwned), std::move(sequenceOwned), std::move(targetOwned),
                                       std::move(primaryOwned)},
            timing);
    }

    // The copy lands just before the given sequence read (1 is the read made
    // before the copy, 2 the first poll, 3 the second...).
    void copyLandsAtRead(int read, std::optional<QString> text) {
        // The clipboard is filled before the number is bumped, so whoever sees the new number also
        // finds the new content.
        sequence->onRead = [this, read, text](int current) {
            if (current != read)
                return;
            // Without text the copy still counts as a change, but it carries only a format that
            // cannot be read as text.
            if (text)
                setClipboardText(*text);
            else
                setClipboard({{QStringLiteral("application/x-not-text"), QByteArrayLiteral("x")}});
            sequence->bump();
        };
    }

    // The copy lands a little after the keystroke, on a timer, the way a real
    // program answers it.
    void copyLandsSoonAfterKeystroke(QString text) {
        // The text is copied into both lambdas because the timer fires after the outer one has
        // returned.
        simulator->onCopy = [text] { QTimer::singleShot(30ms, [text] { setClipboardText(text); }); };
    }

    // waitFor turns the event loop until the task ends, which is what lets timers such as the
    // delayed copy fire.
    QString capture() { return QCoro::waitFor(manager->captureSelectedText()); }
    ClipboardManager::PasteOutcome paste(const QString& text) { return QCoro::waitFor(manager->pasteBack(text)); }

    FakeKeystrokeSimulator* simulator = nullptr;
    FakeClipboardSequence* sequence = nullptr;
    FakeKeystrokeTarget* target = nullptr;
    FakePrimarySelection* primary = nullptr;
    std::unique_ptr<ClipboardManager> manager;
};

// Changes the capture limit alone and leaves the other timings at their defaults, so that cases in
// which nothing is copied end soon.
ClipboardManager::Timing shortTimeout(std::chrono::milliseconds timeout) {
    ClipboardManager::Timing timing;
    timing.captureTimeout = timeout;
    return timing;
}

} // namespace

// With a sequence number a copy is noticed even when it holds the same text as before. Without one
// only a change of content can be seen, so a selection equal to the earlier text looks like no
// copy and gives an empty result. In every case one copy key is sent and the earlier text is back
// at the end.
TEST(ClipboardManagerCapture, AnswersTheCopiedSelectionAndPutsTheEarlierTextBack) {
    enum class Copy { withSequenceAtSecondPoll, withoutSequenceSoonAfterKeystroke, never };
    struct Case {
        const char* name;
        bool sequenceAvailable;
        QString before;
        Copy copy;
        std::optional<QString> selection; // none: the program copies something that is not text
        QString expected;
    };
    const std::vector<Case> cases = {
        {"sequence: new text", true, QStringLiteral("old"), Copy::withSequenceAtSecondPoll, QStringLiteral("selected"),
         QStringLiteral("selected")},
        {"sequence: selection equals the earlier text", true, QStringLiteral("same"), Copy::withSequenceAtSecondPoll,
         QStringLiteral("same"), QStringLiteral("same")},
        {"sequence: the copy holds no text", true, QStringLiteral("old"), Copy::withSequenceAtSecondPoll, std::nullopt,
         QString()},
        {"sequence: nothing copied", true, QStringLiteral("old"), Copy::never, QStringLiteral("unused"), QString()},
        {"no sequence: new text", false, QStringLiteral("old"), Copy::withoutSequenceSoonAfterKeystroke,
         QStringLiteral("selected"), QStringLiteral("selected")},
        {"no sequence: selection equals the earlier text", false, QStringLiteral("same"),
         Copy::withoutSequenceSoonAfterKeystroke, QStringLiteral("same"), QString()},
        {"no sequence: nothing copied", false, QStringLiteral("old"), Copy::never, QStringLiteral("unused"), QString()},
    };
    for (const Case& c : cases) {
        setClipboardText(c.before);
        Rig rig(c.sequenceAvailable ? std::optional<std::uint32_t>(7u) : std::nullopt, shortTimeout(200ms));
        if (c.copy == Copy::withSequenceAtSecondPoll)
            rig.copyLandsAtRead(3, c.selection);
        else if (c.copy == Copy::withoutSequenceSoonAfterKeystroke)
            rig.copyLandsSoonAfterKeystroke(*c.selection);

        EXPECT_EQ(rig.capture(), c.expected) << c.name;
        EXPECT_EQ(rig.simulator->sent(), QStringList{QStringLiteral("copy")}) << c.name;
        EXPECT_EQ(clipboardText(), c.before) << c.name;
        if (c.copy == Copy::withSequenceAtSecondPoll) {
            EXPECT_EQ(rig.sequence->reads(), 3) << c.name << ": answered at the second poll";
        }
    }
}

// The expected counts imply an interval of 20 ms: 1000 ms gives 50 polls, 90 ms is 4.5 intervals
// and rounds up to 5, and 10 ms still gets one.
TEST(ClipboardManagerCapture, PollsForTheTimeoutRoundedUpToWholeIntervals) {
    struct Case {
        std::chrono::milliseconds timeout;
        int polls;
    };
    for (const Case c : {Case{1000ms, 50}, Case{90ms, 5}, Case{100ms, 5}, Case{10ms, 1}}) {
        setClipboardText(QStringLiteral("unchanged"));
        Rig rig(7u, shortTimeout(c.timeout));
        EXPECT_EQ(rig.capture(), QString());
        // The added 1 is the read made before the copy key.
        EXPECT_EQ(rig.sequence->reads(), 1 + c.polls) << c.timeout.count() << " ms";
    }
}

// The copy replaces everything on the clipboard, so the formats that are not text survive only if
// all of them were saved beforehand.
TEST(ClipboardManagerCapture, PutsEveryEarlierFormatBack) {
    const std::vector<std::pair<const char*, Formats>> cases = {
        {"text, rich text, image and private data", richFormats()},
        {"only an image", {{QStringLiteral("image/png"), kPngBytes}}},
    };
    for (const auto& [name, before] : cases) {
        setClipboard(before);
        Rig rig;
        rig.copyLandsAtRead(2, QStringLiteral("selected"));
        EXPECT_EQ(rig.capture(), QStringLiteral("selected")) << name;
        EXPECT_EQ(clipboardFormats(), before) << name;
    }
}

// With nothing to put back the clipboard is not cleared again, so the selection stays there. This
// holds with and without a sequence number.
TEST(ClipboardManagerCapture, EmptyClipboardKeepsTheCopiedSelection) {
    for (const bool sequenceAvailable : {true, false}) {
        QGuiApplication::clipboard()->clear();
        // The test means nothing unless the clipboard really starts without any format.
        ASSERT_TRUE(clipboardFormats().empty());
        Rig rig(sequenceAvailable ? std::optional<std::uint32_t>(1u) : std::nullopt);
        if (sequenceAvailable)
            rig.copyLandsAtRead(2, QStringLiteral("selected"));
        else
            rig.copyLandsSoonAfterKeystroke(QStringLiteral("selected"));
        EXPECT_EQ(rig.capture(), QStringLiteral("selected"));
        EXPECT_EQ(clipboardText(), QStringLiteral("selected"));
    }
}

// Each capture replaces the remembered window. When nothing is focused the second time, the
// earlier id must not linger.
TEST(ClipboardManagerCapture, RemembersTheFocusedWindowAsTheSource) {
    setClipboardText(QStringLiteral("old"));
    Rig rig;
    rig.target->active = 0x3a00007u;
    rig.copyLandsAtRead(2, QStringLiteral("selected"));
    rig.capture();
    EXPECT_EQ(rig.manager->sourceWindow(), std::optional<KeystrokeTarget::WindowId>(0x3a00007u));

    rig.target->active.reset();
    rig.copyLandsAtRead(2, QStringLiteral("again"));
    rig.capture();
    EXPECT_EQ(rig.manager->sourceWindow(), std::nullopt);
}

// Source and focus differ on purpose: if the manager went any further than the check for empty
// text, an activation would be recorded.
TEST(ClipboardManagerPaste, EmptyTextDoesNothing) {
    setClipboard(richFormats());
    Rig rig;
    rig.manager->setSourceWindow(5u);
    rig.target->active = 9u;
    EXPECT_EQ(rig.paste(QString()), ClipboardManager::PasteOutcome::nothingToPaste);
    EXPECT_TRUE(rig.simulator->sent().isEmpty());
    EXPECT_TRUE(rig.target->activations.isEmpty());
    EXPECT_EQ(clipboardFormats(), richFormats());
}

// The clipboard must hold the result when the key is sent and the earlier content once the paste
// has finished.
TEST(ClipboardManagerPaste, PastesFromTheClipboardThenPutsEveryEarlierFormatBack) {
    const std::vector<std::pair<const char*, Formats>> cases = {
        {"plain text before", {{QStringLiteral("text/plain"), QByteArrayLiteral("before")}}},
        {"rich content before", richFormats()},
    };
    for (const auto& [name, before] : cases) {
        setClipboard(before);
        Rig rig;
        QString onClipboardAtPaste;
        // The content has to be sampled inside the hook, because it has been replaced again by the
        // time paste() returns.
        rig.simulator->onPaste = [&] { onClipboardAtPaste = clipboardText(); };
        EXPECT_EQ(rig.paste(QStringLiteral("RESULT")), ClipboardManager::PasteOutcome::pasted) << name;
        EXPECT_EQ(rig.simulator->sent(), QStringList{QStringLiteral("paste")}) << name;
        EXPECT_EQ(onClipboardAtPaste, QStringLiteral("RESULT")) << name;
        EXPECT_EQ(clipboardFormats(), before) << name;
    }
}

// As with a capture, an empty clipboard gives nothing to restore, so the result stays.
TEST(ClipboardManagerPaste, EmptyClipboardKeepsThePastedResult) {
    QGuiApplication::clipboard()->clear();
    Rig rig;
    EXPECT_EQ(rig.paste(QStringLiteral("RESULT")), ClipboardManager::PasteOutcome::pasted);
    EXPECT_EQ(rig.simulator->pastes(), 1);
    EXPECT_EQ(clipboardText(), QStringLiteral("RESULT"));
}

// A window is activated only if a source is known and not already focused: source 5 with focus 9
// gives one activation, source 5 with focus 5 gives none. If activation fails no key is sent,
// because it would reach the wrong window, and the result is left on the clipboard with one
// warning.
TEST(ClipboardManagerPaste, GoesBackToTheSourceWindowOrLeavesTheResultOnTheClipboard) {
    using Id = KeystrokeTarget::WindowId;
    struct Case {
        const char* name;
        std::optional<Id> source;
        std::optional<Id> active;
        bool activationSucceeds;
        QList<Id> activations;
        ClipboardManager::PasteOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"no source known: paste where the focus is",
         std::nullopt,
         9u,
         true,
         {},
         ClipboardManager::PasteOutcome::pasted},
        {"source still active", 5u, 5u, true, {}, ClipboardManager::PasteOutcome::pasted},
        {"source reactivated", 5u, 9u, true, {5u}, ClipboardManager::PasteOutcome::pasted},
        {"nothing focused, source reactivated", 5u, std::nullopt, true, {5u}, ClipboardManager::PasteOutcome::pasted},
        {"source cannot be reactivated", 5u, 9u, false, {5u}, ClipboardManager::PasteOutcome::leftOnClipboard},
    };
    for (const Case& c : cases) {
        setClipboard(richFormats());
        g_warnings.clear();
        // The handler is process-wide. It is swapped only around the paste and put back before the
        // checks, which may print messages of their own.
        const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
        Rig rig;
        rig.manager->setSourceWindow(c.source);
        rig.target->active = c.active;
        rig.target->activationSucceeds = c.activationSucceeds;
        std::optional<Id> activeAtPaste;
        rig.simulator->onPaste = [&] { activeAtPaste = rig.target->active; };

        const auto outcome = rig.paste(QStringLiteral("RESULT"));
        qInstallMessageHandler(previous);

        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(rig.target->activations, c.activations) << c.name;
        if (c.outcome == ClipboardManager::PasteOutcome::pasted) {
            EXPECT_EQ(rig.simulator->pastes(), 1) << c.name;
            // With a known source the key must arrive there, even if another window had the focus
            // before; otherwise the focus stays where it was.
            EXPECT_EQ(activeAtPaste, c.source ? c.source : c.active) << c.name;
            EXPECT_EQ(clipboardFormats(), richFormats()) << c.name;
            EXPECT_TRUE(g_warnings.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(rig.simulator->pastes(), 0) << c.name;
            // Here the earlier content is deliberately not restored, so that the user can still
            // paste the result by hand.
            EXPECT_EQ(clipboardText(), QStringLiteral("RESULT")) << c.name;
            EXPECT_EQ(g_warnings.size(), 1) << c.name;
        }
    }
}

// The source window is the only thing passed on; the second manager has captured nothing and still
// returns to window 5.
TEST(ClipboardManagerPaste, SourceCanBeHandedToASecondManager) {
    setClipboardText(QStringLiteral("old"));
    Rig capturing;
    capturing.target->active = 5u;
    capturing.copyLandsAtRead(2, QStringLiteral("selected"));
    capturing.capture();

    Rig pasting;
    pasting.target->active = 9u;
    pasting.manager->setSourceWindow(capturing.manager->sourceWindow());
    EXPECT_EQ(pasting.paste(QStringLiteral("RESULT")), ClipboardManager::PasteOutcome::pasted);
    EXPECT_EQ(pasting.target->activations, QList<KeystrokeTarget::WindowId>{5u});
}

// Writing involves no key, and the earlier formats are replaced for good.
TEST(ClipboardManagerWrite, WriteTextOnlyPlacesTheText) {
    setClipboard(richFormats());
    Rig rig;
    rig.manager->writeText(QStringLiteral("«written»"));
    EXPECT_EQ(clipboardText(), QStringLiteral("«written»"));
    EXPECT_TRUE(rig.simulator->sent().isEmpty());
}

namespace {

using Id = KeystrokeTarget::WindowId;
// Two ids that merely have to differ, one for the terminal and one for whatever else is on screen.
constexpr Id kTerminalWindow = 0x1200007u;
constexpr Id kOtherWindow = 0x1400003u;

const WindowClass kXterm{QStringLiteral("xterm"), QStringLiteral("XTerm")};
const WindowClass kLxterminal{QStringLiteral("lxterminal"), QStringLiteral("Lxterminal")};
// Treated as a terminal, but one without a known copy or paste key, so the manager must send it
// nothing.
const WindowClass kUnknownTerminal{QStringLiteral("hackterm"), QStringLiteral("Hackterm")};
const WindowClass kEditor{QStringLiteral("mousepad"), QStringLiteral("Mousepad")};

// A rig whose focused window is the given program.
void focus(Rig& rig, Id window, const WindowClass& windowClass) {
    // The class is recorded under the window id, so it can still be found after the focus has
    // moved elsewhere.
    rig.target->active = window;
    rig.target->classes[window] = windowClass;
}

} // namespace

// When the terminal itself holds the primary selection, its text is read directly. That works even
// for terminals without a copy key, and the clipboard plays no part in it.
TEST(ClipboardManagerTerminal, SelectionHeldInPrimaryIsCapturedWithoutAnyKeyAndTheClipboardUntouched) {
    for (const WindowClass& terminal : {kXterm, kLxterminal, kUnknownTerminal}) {
        SCOPED_TRACE(terminal.className.toStdString());
        setClipboard(richFormats());
        Rig rig(7u, shortTimeout(100ms));
        focus(rig, kTerminalWindow, terminal);
        rig.primary->holder = kTerminalWindow;
        rig.primary->content = QStringLiteral("make all");

        EXPECT_EQ(rig.capture(), QStringLiteral("make all"));
        EXPECT_TRUE(rig.simulator->sent().isEmpty()) << rig.simulator->sent().join(u' ').toStdString();
        EXPECT_EQ(clipboardFormats(), richFormats());
        EXPECT_TRUE(rig.primary->writes.isEmpty());
        EXPECT_EQ(rig.manager->sourceWindow(), std::optional<Id>(kTerminalWindow));
        // Checked first because two empty optionals would also compare equal on the next line.
        ASSERT_TRUE(rig.manager->sourceTerminal().has_value());
        EXPECT_EQ(rig.manager->sourceTerminal(), terminalProfileFor(terminal));
    }
}

// Text in the primary selection counts only if the focused terminal holds it and it is not empty.
// Otherwise the terminal's own copy key is used if it has one, and the capture comes back empty if
// it has none. Ctrl+C is never an option, since in a terminal it usually interrupts the running
// program.
TEST(ClipboardManagerTerminal, WithoutItsOwnSelectionInPrimaryOnlyATerminalCopyKeyIsUsed) {
    enum class Primary { heldByAnotherProgram, heldButEmpty, heldByNobody };
    struct Case {
        const char* name;
        WindowClass terminal;
        Primary primary;
        QStringList sent;
        QString captured;
    };
    const std::vector<Case> cases = {
        {"VTE terminal, an older selection elsewhere",
         kLxterminal,
         Primary::heldByAnotherProgram,
         {QStringLiteral("ctrl+shift+c")},
         QStringLiteral("copied by the terminal")},
        {"VTE terminal, nothing selected anywhere",
         kLxterminal,
         Primary::heldByNobody,
         {QStringLiteral("ctrl+shift+c")},
         QStringLiteral("copied by the terminal")},
        {"VTE terminal, empty selection",
         kLxterminal,
         Primary::heldButEmpty,
         {QStringLiteral("ctrl+shift+c")},
         QStringLiteral("copied by the terminal")},
        {"xterm has no copy key", kXterm, Primary::heldByAnotherProgram, {}, QString()},
        {"unknown terminal: no key at all", kUnknownTerminal, Primary::heldByNobody, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClipboardText(QStringLiteral("earlier"));
        Rig rig(7u, shortTimeout(100ms));
        focus(rig, kTerminalWindow, c.terminal);
        // When nobody holds the selection the text is still present but has no holder, and it must
        // not be returned either.
        rig.primary->content = c.primary == Primary::heldButEmpty ? QString() : QStringLiteral("from another window");
        if (c.primary == Primary::heldByAnotherProgram)
            rig.primary->holder = kOtherWindow;
        else if (c.primary == Primary::heldButEmpty)
            rig.primary->holder = kTerminalWindow;
        // The terminal answers its copy key like a program answers Ctrl+C.
        rig.simulator->onTerminalShortcut = [&rig](TerminalShortcut shortcut) {
            if (shortcut != TerminalShortcut::ctrlShiftC)
                return;
            setClipboardText(QStringLiteral("copied by the terminal"));
            rig.sequence->bump();
        };
        // A stray Ctrl+C would put recognisable text on the clipboard, so it would show up in the
        // captured result as well as in the count of copies.
        rig.simulator->onCopy = [&rig] {
            setClipboardText(QStringLiteral("Ctrl+C reached the terminal"));
            rig.sequence->bump();
        };

        EXPECT_EQ(rig.capture(), c.captured);
        EXPECT_EQ(rig.simulator->sent(), c.sent);
        EXPECT_EQ(rig.simulator->copies(), 0);
        // Holds whether the terminal copied something or no key was sent at all.
        EXPECT_EQ(clipboardText(), QStringLiteral("earlier"));
    }
}

// Which key is sent depends on the terminal. Shift+Insert in xterm takes its text from the primary
// selection, so the result has to be placed there too and the user's selection put back
// afterwards. Ctrl+Shift+V reads the clipboard, so the primary selection is not written.
TEST(ClipboardManagerTerminal, PasteUsesTheTerminalsOwnKeyAndPutsClipboardAndPrimaryBack) {
    struct Case {
        const char* name;
        WindowClass terminal;
        QString sent;
        bool primaryPrepared;
    };
    const std::vector<Case> cases = {
        {"xterm: Shift+Insert pastes PRIMARY", kXterm, QStringLiteral("shift+insert"), true},
        {"VTE terminal: Ctrl+Shift+V pastes the clipboard", kLxterminal, QStringLiteral("ctrl+shift+v"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClipboard(richFormats());
        Rig rig;
        // The editor has the focus while the terminal is the source, so the terminal must be
        // activated before its key is sent.
        focus(rig, kOtherWindow, kEditor);
        rig.target->classes[kTerminalWindow] = c.terminal;
        rig.manager->setSourceWindow(kTerminalWindow);
        rig.primary->holder = kTerminalWindow;
        rig.primary->content = QStringLiteral("the user's selection");
        QString clipboardAtPaste;
        QString primaryAtPaste;
        std::optional<Id> activeAtPaste;
        rig.simulator->onTerminalShortcut = [&](TerminalShortcut) {
            clipboardAtPaste = clipboardText();
            primaryAtPaste = rig.primary->content;
            activeAtPaste = rig.target->active;
        };

        EXPECT_EQ(rig.paste(QStringLiteral("MAKE ALL")), ClipboardManager::PasteOutcome::pasted);
        EXPECT_EQ(rig.simulator->sent(), QStringList{c.sent});
        EXPECT_EQ(activeAtPaste, std::optional<Id>(kTerminalWindow));
        // The clipboard is filled in both cases, even where the terminal pastes from the primary
        // selection.
        EXPECT_EQ(clipboardAtPaste, QStringLiteral("MAKE ALL"));
        EXPECT_EQ(clipboardFormats(), richFormats());
        if (c.primaryPrepared) {
            EXPECT_EQ(primaryAtPaste, QStringLiteral("MAKE ALL"));
            // Exactly two writes in this order: the result before the key, then the earlier
            // selection.
            EXPECT_EQ(rig.primary->writes,
                      (QStringList{QStringLiteral("MAKE ALL"), QStringLiteral("the user's selection")}));
        } else {
            EXPECT_TRUE(rig.primary->writes.isEmpty());
        }
        EXPECT_EQ(rig.primary->content, QStringLiteral("the user's selection"));
    }
}

// With no source set, the class of the focused window chooses the key. Without this lookup xterm
// would receive an ordinary Ctrl+V.
TEST(ClipboardManagerTerminal, PasteWithoutAKnownSourceLooksAtTheFocusedWindow) {
    setClipboardText(QStringLiteral("earlier"));
    Rig rig;
    focus(rig, kTerminalWindow, kXterm);
    EXPECT_EQ(rig.paste(QStringLiteral("RESULT")), ClipboardManager::PasteOutcome::pasted);
    EXPECT_EQ(rig.simulator->sent(), QStringList{QStringLiteral("shift+insert")});
    // An empty PRIMARY keeps the pasted text, as an empty clipboard does.
    EXPECT_EQ(rig.primary->content, QStringLiteral("RESULT"));
    EXPECT_EQ(clipboardText(), QStringLiteral("earlier"));
}

// The outcome differs from the one for a failed activation, so a caller can tell the two apart.
// The clipboard keeps the result instead of the earlier formats, as it is the only way left to
// reach it.
TEST(ClipboardManagerTerminal, TerminalWithoutASafePasteKeyGetsNoKeyAndTheResultStaysOnTheClipboard) {
    setClipboard(richFormats());
    Rig rig;
    focus(rig, kTerminalWindow, kUnknownTerminal);
    rig.manager->setSourceWindow(kTerminalWindow);
    EXPECT_EQ(rig.paste(QStringLiteral("RESULT")), ClipboardManager::PasteOutcome::leftOnClipboardInTerminal);
    EXPECT_TRUE(rig.simulator->sent().isEmpty());
    EXPECT_EQ(clipboardText(), QStringLiteral("RESULT"));
    EXPECT_TRUE(rig.primary->writes.isEmpty());
}

// A window that is no known terminal goes the ordinary way for both capture and paste.
TEST(ClipboardManagerTerminal, OtherProgramsKeepCtrlCAndCtrlV) {
    setClipboardText(QStringLiteral("earlier"));
    Rig rig;
    focus(rig, kOtherWindow, kEditor);
    // Even a selection the editor holds in PRIMARY is not read: the copy decides.
    rig.primary->holder = kOtherWindow;
    rig.primary->content = QStringLiteral("primary");
    rig.copyLandsAtRead(2, QStringLiteral("copied"));
    EXPECT_EQ(rig.capture(), QStringLiteral("copied"));
    EXPECT_EQ(rig.manager->sourceTerminal(), std::nullopt);
    EXPECT_EQ(rig.paste(QStringLiteral("RESULT")), ClipboardManager::PasteOutcome::pasted);
    EXPECT_EQ(rig.simulator->sent(), (QStringList{QStringLiteral("copy"), QStringLiteral("paste")}));
    // Not even a read is allowed, so the check counts accesses and does not rely on the captured
    // text alone.
    EXPECT_EQ(rig.primary->reads, 0);
    EXPECT_TRUE(rig.primary->writes.isEmpty());
}
