#pragma once

#include "platform/global_hotkey.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Stands in for the system-wide hotkey facility. Records every call in
// order, holds the registrations as the real backends do (by identifier),
// refuses chords it was told to refuse, and presses a chord on request.
//
// calls() reads like "register Ctrl+Shift+Comma", "unregister Ctrl+Shift+Comma"
// (display names; a refused registration still appears as "register …").
class FakeGlobalHotkey final : public QObject, public GlobalHotkey {
    Q_OBJECT
public:
    QCoro::Task<Result<std::monostate>> registerHotkey(HotkeyChord chord, PressHandler onPress) override;
    QCoro::Task<> unregisterHotkey(HotkeyChord chord) override;

    // Every registration of a chord equal to `chord` (same modifiers and key)
    // fails with `error` from now on.
    void failChord(const HotkeyChord& chord, const QString& error);

    // While paused, every call waits (after being recorded) until resume():
    // how a test keeps an operation in flight to see what queues behind it.
    void setPaused(bool paused) { m_paused = paused; }
    // Lets every waiting call go on.
    void resume();

    // Runs the handler of every registration whose chord equals `chord`, as a
    // key press would; answers how many ran.
    int press(const HotkeyChord& chord);

    const QStringList& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // The chords currently registered, in registration order.
    QList<HotkeyChord> registered() const;
    // Display names of registered(), in the same order.
    QStringList registeredNames() const;
    // Calls still in progress, and the most ever in progress at once.
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }

Q_SIGNALS:
    void resumed();

private:
    QCoro::Task<> _enter();
    void _leave() { --m_inFlight; }

    struct Registration {
        HotkeyChord chord;
        PressHandler handler;
    };
    struct Refusal {
        HotkeyChord chord;
        QString error;
    };
    QList<Registration> m_registrations;
    QList<Refusal> m_refusals;
    QStringList m_calls;
    bool m_paused = false;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};
