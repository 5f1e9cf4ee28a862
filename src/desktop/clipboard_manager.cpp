/*
 * Copies the selection out of the window in front and pastes results back, borrowing the system
 * clipboard for the time of one synthetic keystroke. A capture records the source window, then
 * reads PRIMARY or sends a copy key and polls until the clipboard changes; a paste brings that
 * window back to the front, places the text, sends the paste key and waits before restoring. In
 * both directions the old content is saved before the clipboard is touched. Each wait lets the
 * event loop run, so a guarded pointer is checked before members are used again.
 */
#include "desktop/clipboard_manager.h"

#include "desktop/qt_system_clipboard.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcClipboard, "tandry.clipboard")

ClipboardManager::ClipboardManager(QObject* parent)
    : ClipboardManager(Backends{KeystrokeSimulator::forPlatform(), ClipboardSequence::forPlatform(),
                                KeystrokeTarget::forPlatform(), PrimarySelection::forPlatform()},
                       Timing(), parent) {}

ClipboardManager::ClipboardManager(Backends backends, Timing timing, QObject* parent)
    : QObject(parent), m_backends(std::move(backends)), m_timing(timing) {
    // After these checks no backend pointer is null, and the methods below rely on that when they
    // use the backends without asking.
    if (!m_backends.simulator)
        m_backends.simulator = std::make_unique<NoKeystrokeSimulator>();
    if (!m_backends.sequence)
        m_backends.sequence = std::make_unique<NoClipboardSequence>();
    if (!m_backends.target)
        m_backends.target = std::make_unique<NoKeystrokeTarget>();
    if (!m_backends.primary)
        m_backends.primary = std::make_unique<NoPrimarySelection>();
    // The platform constructor passes only four backends, so this fallback is also what gives it a
    // clipboard.
    if (!m_backends.clipboard)
        m_backends.clipboard = std::make_unique<QtSystemClipboard>();
}

ClipboardManager::~ClipboardManager() = default;

QCoro::Task<QString> ClipboardManager::captureSelectedText() {
    // Read before the first wait, while the user's window still has the focus; pasteBack() later
    // returns to the window remembered here.
    m_sourceWindow = m_backends.target->activeWindow();
    m_sourceTerminal = _terminalAt(m_sourceWindow);
    if (m_sourceTerminal)
        co_return co_await _captureFromTerminal(*m_sourceTerminal);
    co_return co_await _captureThroughCopy(std::nullopt);
}

std::optional<QString> ClipboardManager::sourceAppClass() {
    if (!m_sourceWindow)
        return std::nullopt;
    const std::optional<WindowClass> windowClass = m_backends.target->windowClass(*m_sourceWindow);
    if (!windowClass || windowClass->className.isEmpty())
        return std::nullopt;
    return windowClass->className;
}

// PRIMARY counts only while this very window holds it, since otherwise the text would be another
// program's selection. If it is not held or is empty, the terminal's own copy key is tried, and
// without such a key the capture is empty.
QCoro::Task<QString> ClipboardManager::_captureFromTerminal(TerminalProfile terminal) {
    // Selecting with the mouse gave the terminal PRIMARY: the selection is
    // there without any key, and the clipboard stays as it is.
    if (m_sourceWindow && m_backends.primary->isHeldBy(*m_sourceWindow)) {
        const QString selected = m_backends.primary->text();
        if (!selected.isEmpty())
            co_return selected;
    }
    if (terminal.copyShortcut)
        co_return co_await _captureThroughCopy(terminal.copyShortcut);
    qCInfo(lcClipboard).noquote() << terminal.name
                                  << "holds no selection and has no copy key that is safe to send; nothing captured";
    co_return QString();
}

std::optional<TerminalProfile> ClipboardManager::_terminalAt(std::optional<KeystrokeTarget::WindowId> window) {
    if (!window)
        return std::nullopt;
    const std::optional<WindowClass> windowClass = m_backends.target->windowClass(*window);
    if (!windowClass)
        return std::nullopt;
    return terminalProfileFor(*windowClass);
}

QCoro::Task<QString> ClipboardManager::_captureThroughCopy(std::optional<TerminalShortcut> terminalCopy) {
    QPointer self(this);
    const ClipboardSnapshot saved = co_await _clipboard().snapshot();
    if (!self)
        co_return QString();
    const QString previousText = co_await _clipboard().text();
    if (!self)
        co_return QString();
    // Read before the key is sent: a number taken afterwards might already include the copy, and
    // the wait would then see no change.
    const std::optional<std::uint32_t> previousSequence = m_backends.sequence->current();

    if (terminalCopy)
        co_await m_backends.simulator->simulateTerminalShortcut(*terminalCopy);
    else
        co_await m_backends.simulator->simulateCopy();
    if (!self)
        co_return QString();
    const QString captured = co_await _waitForClipboardChange(previousText, previousSequence);
    if (!self)
        co_return captured;
    // Reached after a timeout as well, so the earlier content is put back whether or not a copy
    // landed.
    _restoreClipboard(saved);
    co_return captured;
}

QCoro::Task<QString> ClipboardManager::_waitForClipboardChange(QString previousText,
                                                               std::optional<std::uint32_t> previousSequence) {
    QPointer self(this);
    // At least 1 ms, so that a zero interval cannot divide by zero below. The number of polls is
    // rounded up: 1000 ms at 20 ms gives 50 polls, 1010 ms gives 51, and a timeout of zero gives
    // none and an empty result.
    const auto interval = std::max(m_timing.pollInterval, std::chrono::milliseconds(1));
    const auto polls = (m_timing.captureTimeout + interval - std::chrono::milliseconds(1)) / interval;
    for (std::int64_t poll = 0; poll < polls; ++poll) {
        // The wait comes first: the copy was only just sent.
        co_await QCoro::sleepFor(interval);
        if (!self)
            co_return QString();
        if (previousSequence) {
            // A changed number means the copy landed, even when it copied the
            // same text again or nothing at all.
            const std::optional<std::uint32_t> current = m_backends.sequence->current();
            // An unreadable counter is no change, so the polling goes on.
            if (current && *current != *previousSequence)
                co_return co_await _clipboard().text();
        } else {
            const QString text = co_await _clipboard().text();
            if (!self)
                co_return QString();
            // Without a counter only a new, non-empty text shows that the copy landed. Copying
            // "abc" while the clipboard already holds "abc" looks like no copy and ends with an
            // empty result at the timeout.
            if (!text.isEmpty() && text != previousText)
                co_return text;
        }
    }
    co_return QString();
}

QCoro::Task<ClipboardManager::PasteOutcome> ClipboardManager::pasteBack(QString text) {
    if (text.isEmpty())
        co_return PasteOutcome::nothingToPaste;
    if (!m_backends.simulator->canSendKeys()) {
        writeText(text);
        co_return PasteOutcome::leftOnClipboardNoKeys;
    }
    QPointer self(this);

    // With no known source window the paste goes to whichever window is active. If the active
    // window cannot be told, it counts as different and the source is activated.
    if (m_sourceWindow && m_backends.target->activeWindow() != m_sourceWindow) {
        const bool active = co_await m_backends.target->activate(*m_sourceWindow);
        if (!self)
            co_return PasteOutcome::leftOnClipboard;
        if (!active) {
            writeText(text);
            qCWarning(lcClipboard) << "The window the text came from could not be activated again;"
                                      " the result was left on the clipboard instead of being pasted";
            co_return PasteOutcome::leftOnClipboard;
        }
    }

    // Looked up afresh instead of using m_sourceTerminal, which a capture sets but
    // setSourceWindow() does not; a manager that only pastes would otherwise take a terminal for
    // an ordinary window.
    const std::optional<TerminalProfile> terminal =
        _terminalAt(m_sourceWindow ? m_sourceWindow : m_backends.target->activeWindow());
    if (terminal && !terminal->pasteShortcut) {
        writeText(text);
        qCInfo(lcClipboard).noquote() << terminal->name
                                      << "has no paste key that is safe to send; the result was left on the clipboard";
        co_return PasteOutcome::leftOnClipboardInTerminal;
    }
    // Shift+Insert in the xterm family pastes PRIMARY; the clipboard is
    // prepared too, for terminals set up to paste that instead.
    const bool throughPrimary = terminal && terminal->pasteReadsPrimary;

    // Saved only after the early returns above: those leave the result on the clipboard on purpose
    // and have nothing to restore.
    const ClipboardSnapshot saved = co_await _clipboard().snapshot();
    if (!self)
        co_return PasteOutcome::pasted;
    const QString savedPrimary = throughPrimary ? m_backends.primary->text() : QString();
    writeText(text);
    if (throughPrimary)
        m_backends.primary->setText(text);
    co_await QCoro::sleepFor(m_timing.pasteDelay);
    if (!self)
        co_return PasteOutcome::pasted;
    if (terminal)
        co_await m_backends.simulator->simulateTerminalShortcut(*terminal->pasteShortcut);
    else
        co_await m_backends.simulator->simulatePaste();
    if (!self)
        co_return PasteOutcome::pasted;
    // The target fetches the pasted data from the clipboard after the keystroke
    // arrives; restoring too early would paste the old content.
    co_await QCoro::sleepFor(m_timing.restoreDelay);
    if (!self)
        co_return PasteOutcome::pasted;
    _restoreClipboard(saved);
    // Like the clipboard, an empty selection keeps the pasted text.
    if (throughPrimary && !savedPrimary.isEmpty())
        m_backends.primary->setText(savedPrimary);
    co_return PasteOutcome::pasted;
}

void ClipboardManager::writeText(const QString& text) {
    _clipboard().setText(text);
}

void ClipboardManager::_restoreClipboard(const ClipboardSnapshot& saved) {
    // An empty clipboard is left alone so that the copied selection stays
    // available to the user.
    if (saved.isEmpty())
        return;
    _clipboard().restore(saved);
}
