/*
 * Implements the desktop interfaces for keystrokes, window activation, clipboard and primary
 * selection on top of one shared WlrSession. The classes hold little state of their own: a call
 * looks up the part of the session it needs and returns an empty result, or does nothing, when
 * that part is absent. Calls that wait are coroutines, which let the event loop go on delivering
 * the compositor's events. Those that continue after a wait hold their own share of the session.
 */
#include "platform/wayland/wlr_desktop_backends.h"

#include "platform/wayland/wlr_data_control.h"
#include "platform/wayland/wlr_session.h"
#include "platform/wayland/wlr_toplevel_tracker.h"
#include "platform/wayland/wlr_virtual_keyboard.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>

namespace {

// A chord is the modifiers to hold, followed by the key to press with them.
WlrVirtualKeyboard::Chord chordFor(TerminalShortcut shortcut) {
    switch (shortcut) {
    case TerminalShortcut::ctrlShiftC:
        return {{evdev::kLeftCtrl, evdev::kLeftShift}, evdev::kC};
    case TerminalShortcut::ctrlShiftV:
        return {{evdev::kLeftCtrl, evdev::kLeftShift}, evdev::kV};
    case TerminalShortcut::shiftInsert:
        return {{evdev::kLeftShift}, evdev::kInsert};
    }
    // Reached only by a value outside the enumeration, as the switch covers all its names.
    return {};
}

// The same UTF-8 bytes under the MIME names and the older X11 names, so that a program asking for
// any one of them finds the text. The preferred format comes first.
std::vector<std::pair<QString, QByteArray>> textFormats(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return {{QStringLiteral("text/plain;charset=utf-8"), utf8},
            {QStringLiteral("text/plain"), utf8},
            {QStringLiteral("UTF8_STRING"), utf8},
            {QStringLiteral("STRING"), utf8},
            {QStringLiteral("TEXT"), utf8}};
}

} // namespace

WlrKeystrokeSimulator::WlrKeystrokeSimulator(std::shared_ptr<WlrSession> session, std::chrono::milliseconds settleTime)
    : m_session(std::move(session)), m_settleTime(settleTime) {}

namespace {

// The user's fingers may still be on the keys that ran us; a moment lets the
// compositor see them come up before our keyboard takes over.
QCoro::Task<> pressAfterSettling(std::shared_ptr<WlrSession> session, WlrVirtualKeyboard::Chord chord,
                                 std::chrono::milliseconds settleTime) {
    // The session is taken by value, so this coroutine's share keeps it alive over the wait even
    // if the simulator goes away. Without a keyboard it ends at once and presses nothing.
    if (!session || !session->keyboard())
        co_return;
    co_await QCoro::sleepFor(settleTime);
    co_await session->keyboard()->press(std::move(chord));
}

} // namespace

QCoro::Task<> WlrKeystrokeSimulator::simulateCopy() {
    WlrVirtualKeyboard::Chord chord{{evdev::kLeftCtrl}, evdev::kC};
    co_await pressAfterSettling(m_session, std::move(chord), m_settleTime);
}

QCoro::Task<> WlrKeystrokeSimulator::simulatePaste() {
    WlrVirtualKeyboard::Chord chord{{evdev::kLeftCtrl}, evdev::kV};
    co_await pressAfterSettling(m_session, std::move(chord), m_settleTime);
}

QCoro::Task<> WlrKeystrokeSimulator::simulateTerminalShortcut(TerminalShortcut shortcut) {
    co_await pressAfterSettling(m_session, chordFor(shortcut), m_settleTime);
}

WlrKeystrokeTarget::WlrKeystrokeTarget(std::shared_ptr<WlrSession> session, std::chrono::milliseconds activationTimeout)
    : m_session(std::move(session)), m_activationTimeout(activationTimeout) {}

std::optional<KeystrokeTarget::WindowId> WlrKeystrokeTarget::activeWindow() {
    if (!m_session || !m_session->toplevels())
        return std::nullopt;
    if (const auto active = m_session->toplevels()->active())
        return active->id;
    return std::nullopt;
}

QCoro::Task<bool> WlrKeystrokeTarget::activate(WindowId window) {
    // A share of our own, since m_session goes with this object if that is destroyed during a
    // wait.
    std::shared_ptr<WlrSession> session = m_session;
    if (!session || !session->toplevels())
        co_return false;
    WlrToplevelTracker* toplevels = session->toplevels();
    // This is no more than a request, which the compositor may ignore. Whether it worked is
    // learned below by watching the active window.
    if (!toplevels->requestActivation(window))
        co_return false;
    // The tracker may disappear while we sleep. The loop condition checks the guard after each
    // wait, before the plain pointer is used again.
    QPointer<WlrToplevelTracker> guard(toplevels);
    const QDeadlineTimer deadline(m_activationTimeout);
    while (guard) {
        // Looked at before the deadline, so a window that is already active succeeds without
        // waiting, and one that became active during the last sleep still counts. A window that
        // has closed ends the wait early.
        const auto active = toplevels->active();
        if (active && active->id == window)
            co_return true;
        if (!toplevels->find(window) || deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(15));
    }
    co_return false;
}

std::optional<WindowClass> WlrKeystrokeTarget::windowClass(WindowId window) {
    if (!m_session || !m_session->toplevels())
        return std::nullopt;
    const auto toplevel = m_session->toplevels()->find(window);
    if (!toplevel || toplevel->appId.isEmpty())
        return std::nullopt;
    // A Wayland window has a single app id in place of the two WM_CLASS names. It fills both, so
    // "kitty" becomes the pair "kitty", "kitty" and matches whichever name is compared.
    return WindowClass{toplevel->appId, toplevel->appId};
}

WlrSystemClipboard::WlrSystemClipboard(std::shared_ptr<WlrSession> session) : m_session(std::move(session)) {}

QCoro::Task<QString> WlrSystemClipboard::text() {
    std::shared_ptr<WlrSession> session = m_session;
    if (!session || !session->dataControl())
        co_return QString();
    co_return co_await session->dataControl()->readText(WlrDataControl::Selection::clipboard);
}

QCoro::Task<ClipboardSnapshot> WlrSystemClipboard::snapshot() {
    std::shared_ptr<WlrSession> session = m_session;
    ClipboardSnapshot snapshot;
    if (!session || !session->dataControl())
        co_return snapshot;
    WlrDataControl* control = session->dataControl();
    // The list is fixed before the first read. A format that is no longer offered, or that its
    // owner does not deliver, is left out, and the others are still saved.
    const QStringList formats = control->formats(WlrDataControl::Selection::clipboard);
    for (const QString& format : formats) {
        std::optional<QByteArray> bytes = co_await control->read(WlrDataControl::Selection::clipboard, format);
        if (bytes)
            snapshot.formats.emplace_back(format, std::move(*bytes));
    }
    co_return snapshot;
}

void WlrSystemClipboard::setText(const QString& text) {
    if (m_session && m_session->dataControl())
        m_session->dataControl()->offer(WlrDataControl::Selection::clipboard, textFormats(text));
}

void WlrSystemClipboard::restore(const ClipboardSnapshot& snapshot) {
    // An empty snapshot restores nothing, and the clipboard keeps what it holds.
    if (m_session && m_session->dataControl() && !snapshot.isEmpty())
        m_session->dataControl()->offer(WlrDataControl::Selection::clipboard, snapshot.formats);
}

WlrClipboardSequence::WlrClipboardSequence(std::shared_ptr<WlrSession> session) : m_session(std::move(session)) {}

std::optional<std::uint32_t> WlrClipboardSequence::current() {
    if (!m_session || !m_session->dataControl())
        return std::nullopt;
    // Zero is a real count, so no value at all stands for a missing clipboard. The number wraps
    // around after 4294967295; compare it for being equal, not for being larger.
    return m_session->dataControl()->clipboardChanges();
}

WlrPrimarySelection::WlrPrimarySelection(std::shared_ptr<WlrSession> session) : m_session(std::move(session)) {}

bool WlrPrimarySelection::isHeldBy(KeystrokeTarget::WindowId window) {
    if (!m_session || !m_session->dataControl() || !m_session->protocols().dataControlPrimary)
        return false;
    // A selection without a known window holds no value here, which is unequal to any window id.
    return m_session->dataControl()->primaryWindow() == window;
}

QString WlrPrimarySelection::text() {
    if (!m_session || !m_session->dataControl())
        return QString();
    // The text cached at the last change, so this returns at once without asking the owner.
    return m_session->dataControl()->primaryText();
}

void WlrPrimarySelection::setText(const QString& text) {
    // Setting the primary selection needs version 2 of the protocol. On an older manager the
    // request would be a protocol error, which ends the whole connection.
    if (m_session && m_session->dataControl() && m_session->protocols().dataControlPrimary)
        m_session->dataControl()->offer(WlrDataControl::Selection::primary, textFormats(text));
}
