#pragma once

#include "core/utils/state_notifier.h"
#include "updates/update_config.h"
#include "updates/update_models.h"

#include <QCoroTask>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class Clock;
class PreferenceStore;

// The two application settings the automatic check obeys and the one it
// changes. The composition root binds them to the application settings.
struct UpdateSchedulerSettings {
    std::function<bool()> autoUpdateCheckEnabled;
    std::function<std::optional<QString>()> skippedUpdateVersion;
    // Stores the version the user chose to skip.
    std::function<void(const QString&)> skipUpdateVersion;
};

// The release to announce in the update
// banner, or none. Checks in the background at most once a day while the
// direct channel is in use and the user allows automatic checks. Failures
// are silent and not recorded, so the next tick or start tries again.
class UpdateScheduler final : public StateNotifier<std::optional<LatestRelease>> {
    Q_OBJECT
public:
    using CheckFunction = std::function<QCoro::Task<UpdateStatus>()>;

    // Milliseconds since 1970-01-01 UTC of the last automatic check that did not fail.
    static inline const QString kLastCheckKey = QStringLiteral("last_update_check_at");
    static constexpr std::chrono::milliseconds kCheckInterval{24 * 60 * 60 * 1000};

    // `check` is usually UpdateService::checkForUpdate. `settingsSource`, when
    // given, is watched: whenever autoUpdateCheckEnabled flips, the timer is
    // started or stopped. `tickInterval` is the daily timer's period; only tests change it.
    UpdateScheduler(UpdateChannel channel, CheckFunction check, UpdateSchedulerSettings settings,
                    PreferenceStore& store, const Clock& clock, StateNotifierBase* settingsSource = nullptr,
                    QObject* parent = nullptr, std::chrono::milliseconds tickInterval = kCheckInterval);
    ~UpdateScheduler() override;

    // Called once after the first frame: starts the daily timer and checks now
    // if a check is due. Later calls do nothing.
    QCoro::Task<void> start();
    // One automatic check, subject to the channel, the setting and the 24-hour spacing.
    QCoro::Task<void> runCheck();
    // Hides the banner for this run only.
    void dismiss();
    // Skips the announced version for good and hides the banner.
    void skipCurrent();
    // Re-reads autoUpdateCheckEnabled and, if it changed, starts or stops checking.
    QCoro::Task<void> settingsChanged();

    bool isStarted() const { return m_started; }
    bool isTimerActive() const { return m_timer.isActive(); }

private:
    bool _gatesOpen() const;
    QCoro::Task<void> _sync();
    bool _isDue() const;
    void _recordCheckedNow();

    UpdateChannel m_channel;
    CheckFunction m_check;
    UpdateSchedulerSettings m_settings;
    PreferenceStore& m_store;
    const Clock& m_clock;
    QTimer m_timer;
    bool m_started = false;
    bool m_checking = false;
    bool m_lastSeenEnabled = false;
};
