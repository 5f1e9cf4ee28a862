#include "updates/update_scheduler.h"

#include "core/preferences/preference_store.h"
#include "core/utils/clock.h"
#include "updates/version_compare.h"

#include <QPointer>

UpdateScheduler::UpdateScheduler(UpdateChannel channel, CheckFunction check, UpdateSchedulerSettings settings,
                                 PreferenceStore& store, const Clock& clock, StateNotifierBase* settingsSource,
                                 QObject* parent, std::chrono::milliseconds tickInterval)
    : StateNotifier(std::nullopt, parent), m_channel(channel), m_check(std::move(check)),
      m_settings(std::move(settings)), m_store(store), m_clock(clock) {
    m_lastSeenEnabled = m_settings.autoUpdateCheckEnabled && m_settings.autoUpdateCheckEnabled();
    m_timer.setSingleShot(false);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    m_timer.setInterval(tickInterval);
    // Each tick starts a check and does not wait for it; a check still running swallows the tick.
    connect(&m_timer, &QTimer::timeout, this, [this] { runCheck(); });
    if (settingsSource)
        connect(settingsSource, &StateNotifierBase::changed, this, [this] { settingsChanged(); });
}

// The timer is a member and stops with the scheduler.
UpdateScheduler::~UpdateScheduler() = default;

QCoro::Task<void> UpdateScheduler::start() {
    if (m_started)
        co_return;
    m_started = true;
    co_await _sync();
}

QCoro::Task<void> UpdateScheduler::settingsChanged() {
    const bool enabled = m_settings.autoUpdateCheckEnabled && m_settings.autoUpdateCheckEnabled();
    if (enabled == m_lastSeenEnabled)
        co_return;
    m_lastSeenEnabled = enabled;
    co_await _sync();
}

bool UpdateScheduler::_gatesOpen() const {
    return m_channel == UpdateChannel::direct && m_settings.autoUpdateCheckEnabled &&
           m_settings.autoUpdateCheckEnabled();
}

QCoro::Task<void> UpdateScheduler::_sync() {
    if (!_gatesOpen()) {
        m_timer.stop();
        if (value())
            setValue(std::nullopt);
        co_return;
    }
    if (!m_timer.isActive())
        m_timer.start();
    co_await runCheck();
}

bool UpdateScheduler::_isDue() const {
    const std::optional<qint64> last = m_store.getInt(kLastCheckKey);
    if (!last)
        return true;
    const qint64 elapsed = m_clock.nowUtc().toMSecsSinceEpoch() - *last;
    // A stored time in the future means the clock was set back; waiting for it
    // to catch up could stop checks for a long time, so check now.
    return elapsed < 0 || elapsed >= kCheckInterval.count();
}

void UpdateScheduler::_recordCheckedNow() {
    m_store.setInt(kLastCheckKey, m_clock.nowUtc().toMSecsSinceEpoch());
}

QCoro::Task<void> UpdateScheduler::runCheck() {
    if (!_gatesOpen() || !_isDue() || m_checking || !m_check)
        co_return;

    m_checking = true;
    const QPointer<UpdateScheduler> self(this);
    const UpdateStatus status = co_await m_check();
    if (!self)
        co_return;
    m_checking = false;

    if (std::holds_alternative<UpdateCheckFailed>(status))
        co_return;
    _recordCheckedNow();

    const auto* available = std::get_if<UpdateAvailable>(&status);
    // Checks turned off while the request ran must not bring the banner back.
    if (!available || !_gatesOpen())
        co_return;
    const std::optional<QString> skipped =
        m_settings.skippedUpdateVersion ? m_settings.skippedUpdateVersion() : std::nullopt;
    if (isVersionAfter(available->release.version, skipped))
        setValue(available->release);
}

void UpdateScheduler::dismiss() {
    if (value())
        setValue(std::nullopt);
}

void UpdateScheduler::skipCurrent() {
    if (!value())
        return;
    if (m_settings.skipUpdateVersion)
        m_settings.skipUpdateVersion(value()->version);
    setValue(std::nullopt);
}
