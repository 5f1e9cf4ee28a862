#pragma once

#include "core/models/hotkey_chord.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Asks the window system whether a chord could be grabbed now; answers the
// reason when it cannot (another program holds it), none when it can.
using HotkeyAvailabilityProbe = std::function<QCoro::Task<std::optional<QString>>(HotkeyChord chord)>;

// Checks each newly recorded chord with the probe and keeps the answer for
// the chord still shown, so a dialog can say that another program holds it.
// Without a probe every chord counts as available.
class HotkeyAvailability final : public QObject {
    Q_OBJECT
public:
    explicit HotkeyAvailability(HotkeyAvailabilityProbe probe, QObject* parent = nullptr);

    // Starts checking `chord` (none clears); an earlier check still running is
    // forgotten when it answers.
    void check(const std::optional<HotkeyChord>& chord);
    // The message to show for the current chord, or none.
    const std::optional<QString>& problem() const { return m_problem; }
    bool isChecking() const { return m_checking; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _run(HotkeyChord chord, quint64 generation);

    HotkeyAvailabilityProbe m_probe;
    std::optional<QString> m_problem;
    quint64 m_generation = 0;
    bool m_checking = false;
};
