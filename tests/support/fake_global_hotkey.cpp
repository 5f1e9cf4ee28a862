/*
 * Registers, refuses and presses hotkeys in memory. A call is logged first, then passes _enter(),
 * which can hold it until resumed() is emitted, and touches m_registrations only after that.
 * Registrations are replaced and removed by chord identifier, while refusals and presses match by
 * hotKeyChordEquals().
 */
#include "support/fake_global_hotkey.h"

#include <QCoroSignal>
#include <algorithm>

// m_paused is looked at once, on entry: setPaused(false) does not free a call that already waits,
// and resume() does not clear the flag for later calls. Two calls held together bring
// m_maxInFlight to 2.
QCoro::Task<> FakeGlobalHotkey::_enter() {
    ++m_inFlight;
    m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
    if (m_paused)
        co_await qCoro(this, &FakeGlobalHotkey::resumed);
}

QCoro::Task<Result<std::monostate>> FakeGlobalHotkey::registerHotkey(HotkeyChord chord, PressHandler onPress) {
    m_calls.append(QStringLiteral("register ") + chord.displayName());
    co_await _enter();
    // Counts as finished before the outcome is decided, so inFlight() covers just the wait in
    // _enter().
    _leave();
    for (const Refusal& refusal : std::as_const(m_refusals)) {
        if (hotKeyChordEquals(refusal.chord, chord))
            co_return Result<std::monostate>::failure(refusal.error);
    }
    // A refused call has returned by now and left an older registration with this identifier in
    // place; a success replaces it and goes to the end.
    m_registrations.removeIf([&](const Registration& r) { return r.chord.identifier == chord.identifier; });
    m_registrations.append(Registration{chord, std::move(onPress)});
    co_return Result<std::monostate>::success({});
}

QCoro::Task<> FakeGlobalHotkey::unregisterHotkey(HotkeyChord chord) {
    m_calls.append(QStringLiteral("unregister ") + chord.displayName());
    co_await _enter();
    _leave();
    m_registrations.removeIf([&](const Registration& r) { return r.chord.identifier == chord.identifier; });
}

void FakeGlobalHotkey::failChord(const HotkeyChord& chord, const QString& error) {
    m_refusals.append(Refusal{chord, error});
}

void FakeGlobalHotkey::resume() {
    Q_EMIT resumed();
}

int FakeGlobalHotkey::press(const HotkeyChord& chord) {
    // Handlers are copied out first, because one may register or unregister and so change
    // m_registrations during the loop.
    QList<PressHandler> handlers;
    for (const Registration& registration : std::as_const(m_registrations)) {
        if (hotKeyChordEquals(registration.chord, chord))
            handlers.append(registration.handler);
    }
    for (const PressHandler& handler : handlers) {
        if (handler)
            handler();
    }
    return static_cast<int>(handlers.size());
}

QList<HotkeyChord> FakeGlobalHotkey::registered() const {
    QList<HotkeyChord> chords;
    for (const Registration& registration : m_registrations)
        chords.append(registration.chord);
    return chords;
}

QStringList FakeGlobalHotkey::registeredNames() const {
    QStringList names;
    for (const Registration& registration : m_registrations)
        names.append(registration.chord.displayName());
    return names;
}
