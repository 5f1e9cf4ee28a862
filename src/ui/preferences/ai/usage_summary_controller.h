#pragma once

#include "ai/usage/usage_summary.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class Clock;
class UsageRecorder;

// The usage summary without its widgets: the chosen period, a fresh query per
// load (nothing is cached between loads) and the reset that the page confirms.
class UsageSummaryController final : public QObject {
    Q_OBJECT
public:
    // Asks the user and deletes the usage when confirmed; the summary reloads
    // afterwards. Answers why the usage could not be deleted, or none.
    using ResetAction = std::function<QCoro::Task<std::optional<QString>>()>;

    UsageSummaryController(UsageRecorder& recorder, const Clock& clock, ResetAction resetAction,
                           QObject* parent = nullptr);

    UsagePeriod period() const { return m_period; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    // Why the last reset failed; none after a reset that worked or was cancelled.
    const std::optional<QString>& resetError() const { return m_resetError; }
    const UsageSummary& summary() const { return m_summary; }

    QCoro::Task<> load();
    // Makes `period` current and loads again (also a retry after a failure).
    void setPeriod(UsagePeriod period);
    // Runs the reset action, then reloads while the summary still exists.
    QCoro::Task<> reset();

Q_SIGNALS:
    void changed();

private:
    UsageRecorder& m_recorder;
    const Clock& m_clock;
    ResetAction m_resetAction;
    UsagePeriod m_period = UsagePeriod::all;
    bool m_loading = true;
    bool m_resetting = false;
    std::optional<QString> m_error;
    std::optional<QString> m_resetError;
    UsageSummary m_summary;
    quint64 m_generation = 0;
};
