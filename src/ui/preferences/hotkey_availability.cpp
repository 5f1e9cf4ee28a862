/*
 * Runs an asynchronous probe for the latest chord and turns a reported reason into a message for
 * the user. check() drops the former answer and raises m_generation; _run carries that number
 * across its co_await and stores a result only if the number is still current.
 */
#include "ui/preferences/hotkey_availability.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcHotkeyAvailability, "tandry.preferences", QtInfoMsg)
} // namespace

HotkeyAvailability::HotkeyAvailability(HotkeyAvailabilityProbe probe, QObject* parent)
    : QObject(parent), m_probe(std::move(probe)) {}

void HotkeyAvailability::check(const std::optional<HotkeyChord>& chord) {
    ++m_generation;
    const bool hadProblem = m_problem.has_value() || m_checking;
    m_problem.reset();
    m_checking = false;
    if (!chord || !m_probe || !chord->hasModifiers()) {
        if (hadProblem)
            Q_EMIT changed();
        return;
    }
    m_checking = true;
    Q_EMIT changed();
    _run(*chord, m_generation);
}

QCoro::Task<> HotkeyAvailability::_run(HotkeyChord chord, quint64 generation) {
    // The object may be destroyed while the probe is awaited, so members are reached through self
    // afterwards.
    QPointer<HotkeyAvailability> self(this);
    // The local copy keeps the callable, and anything it captured, alive for the whole wait.
    const HotkeyAvailabilityProbe probe = m_probe;
    std::optional<QString> reason;
    try {
        QCoro::Task<std::optional<QString>> probing = probe(chord);
        reason = co_await std::move(probing);
    } catch (...) {
        reason.reset(); // a failed probe says nothing about the chord
    }
    if (!self || generation != self->m_generation)
        co_return;
    self->m_checking = false;
    if (reason) {
        qCInfo(lcHotkeyAvailability).noquote() << "hotkey held by another program:" << chord.displayName();
        self->m_problem = QCoreApplication::translate(
            "HotkeyAvailability", "Another application already uses this combination, so it can't work as a "
                                  "global hotkey. Choose another one.");
    }
    Q_EMIT self->changed();
}
