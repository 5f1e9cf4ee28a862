#pragma once

#include "platform/clipboard_sequence.h"
#include "platform/keystroke_simulator.h"
#include "platform/keystroke_target.h"
#include "platform/primary_selection.h"
#include "platform/system_clipboard.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a ClipboardManager drives: the keystrokes, the change counter of the
// clipboard, the window the keystrokes go to, the PRIMARY selection that
// terminals are read from, and the clipboard itself (the toolkit's when none
// is given).
struct ClipboardBackends {
    std::unique_ptr<KeystrokeSimulator> simulator;
    std::unique_ptr<ClipboardSequence> sequence;
    std::unique_ptr<KeystrokeTarget> target;
    std::unique_ptr<PrimarySelection> primary;
    std::unique_ptr<SystemClipboard> clipboard;
};

// The waits of a capture and a paste.
struct ClipboardTiming {
    // How long a capture waits for the copy to land.
    std::chrono::milliseconds captureTimeout{1000};
    // How often it looks.
    std::chrono::milliseconds pollInterval{20};
    // Between placing the result on the clipboard and sending the paste.
    std::chrono::milliseconds pasteDelay{50};
    // Between sending the paste and putting the earlier content back.
    std::chrono::milliseconds restoreDelay{150};
};

// Reads another program's selection and writes results back into it through
// the system clipboard and synthetic copy and paste keystrokes. Works on the
// UI thread with asynchronous waits only, so the event loop keeps running
// throughout: on X11 the target fetches pasted data from us while we wait.
//
// Terminal emulators (known by their window class, see terminalProfileFor)
// never get Ctrl+C or Ctrl+V: there Ctrl+C interrupts the job in the
// foreground. Their selection is read from PRIMARY without any key; only when
// they do not hold PRIMARY is their own copy key used, if they have one. The
// result goes back through their own paste key, and stays on the clipboard
// for terminals that have none.
class ClipboardManager final : public QObject {
    Q_OBJECT
public:
    using Backends = ClipboardBackends;
    using Timing = ClipboardTiming;

    enum class PasteOutcome {
        // The text was empty: nothing was done.
        nothingToPaste,
        // The paste keystroke was sent and the earlier clipboard content restored.
        pasted,
        // The window the text was captured from could not be made active again;
        // rather than pasting into another window the result was left on the
        // clipboard for the user to paste by hand.
        leftOnClipboard,
        // The window is a terminal with no paste key that is safe to send; the
        // result was left on the clipboard for the user to paste by hand.
        leftOnClipboardInTerminal,
        // No key can be sent on this desktop; the result was left on the
        // clipboard for the user to paste by hand.
        leftOnClipboardNoKeys,
    };

    // With the backends of the running window system.
    explicit ClipboardManager(QObject* parent = nullptr);
    // Missing backends are replaced by ones that do nothing.
    explicit ClipboardManager(Backends backends, Timing timing = Timing(), QObject* parent = nullptr);
    ~ClipboardManager() override;

    // Makes the focused program copy its selection and answers it; "" when no
    // copy landed in time. The clipboard's earlier content, all formats, is put
    // back afterwards; an empty clipboard keeps the copied selection. Also
    // remembers the focused window as the source for pasteBack(). In a
    // terminal the selection held in PRIMARY is answered without any key.
    QCoro::Task<QString> captureSelectedText();

    // Replaces the selection in the source window with the text: reactivates the
    // source window if needed, places the text on the clipboard, sends the paste
    // and restores the earlier clipboard content (all formats). Empty text does
    // nothing. A terminal gets its own paste key, with PRIMARY prepared and
    // restored as well when that key pastes PRIMARY.
    QCoro::Task<PasteOutcome> pasteBack(QString text);

    // Places the text on the clipboard and does nothing else.
    void writeText(const QString& text);

    // The window of the last capture; none when nothing was captured or the
    // window system does not tell. A second manager that does the pasting is
    // handed the source through setSourceWindow().
    std::optional<KeystrokeTarget::WindowId> sourceWindow() const { return m_sourceWindow; }
    void setSourceWindow(std::optional<KeystrokeTarget::WindowId> window) { m_sourceWindow = window; }
    // The class name of the source window ("Mousepad", "org.gnome.TextEditor"), when known.
    std::optional<QString> sourceAppClass();

    // The terminal the last capture came from; none for other programs.
    const std::optional<TerminalProfile>& sourceTerminal() const { return m_sourceTerminal; }

    const Timing& timing() const { return m_timing; }

private:
    // Sends the copy key (Ctrl+C, or the terminal's), waits for the copy to
    // land and puts the earlier clipboard content back.
    QCoro::Task<QString> _captureThroughCopy(std::optional<TerminalShortcut> terminalCopy);
    QCoro::Task<QString> _captureFromTerminal(TerminalProfile terminal);
    std::optional<TerminalProfile> _terminalAt(std::optional<KeystrokeTarget::WindowId> window);
    QCoro::Task<QString> _waitForClipboardChange(QString previousText, std::optional<std::uint32_t> previousSequence);
    // Puts the saved content back unless it was empty.
    void _restoreClipboard(const ClipboardSnapshot& saved);
    SystemClipboard& _clipboard() { return *m_backends.clipboard; }

    Backends m_backends;
    Timing m_timing;
    std::optional<KeystrokeTarget::WindowId> m_sourceWindow;
    std::optional<TerminalProfile> m_sourceTerminal;
};
