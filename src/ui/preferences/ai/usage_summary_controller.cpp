/*
 * Loads the usage summary for one period and emits changed() when a load starts and when its
 * answer is taken. load() numbers its runs with m_generation, so an overtaken answer is dropped.
 * setPeriod() and a completed reset() both lead to a new load.
 */
#include "ui/preferences/ai/usage_summary_controller.h"

#include "ai/usage/usage_recorder.h"

#include <QPointer>

UsageSummaryController::UsageSummaryController(UsageRecorder& recorder, const Clock& clock, ResetAction resetAction,
                                               QObject* parent)
    : QObject(parent), m_recorder(recorder), m_clock(clock), m_resetAction(std::move(resetAction)) {}

QCoro::Task<> UsageSummaryController::load() {
    QPointer<UsageSummaryController> self(this);
    // If a period change starts run 2 while run 1 waits, run 1 finds 2 here on waking and stops
    // without touching the state.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    const Result<UsageSummary> result = co_await loadUsageSummary(m_recorder, m_period, m_clock);
    // A newer load (another period, a reset) wins over an older one.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_loading = false;
    if (result) {
        self->m_summary = result.value();
    } else {
        self->m_summary = UsageSummary();
        self->m_error = result.error();
    }
    Q_EMIT self->changed();
}

void UsageSummaryController::setPeriod(UsagePeriod period) {
    m_period = period;
    load();
}

QCoro::Task<> UsageSummaryController::reset() {
    if (m_loading || m_resetting)
        co_return;
    QPointer<UsageSummaryController> self(this);
    m_resetting = true;
    std::optional<QString> failure;
    if (m_resetAction) {
        // The copy lives in this coroutine's frame, so the action's captures stay valid while it
        // waits, even if the controller is deleted.
        const ResetAction action = m_resetAction;
        QCoro::Task<std::optional<QString>> resetting = action();
        failure = co_await std::move(resetting);
    }
    if (!self)
        co_return;
    self->m_resetting = false;
    // Set before load(), whose first changed() lets the page show it. A cancelled reset reloads as
    // well.
    self->m_resetError = failure;
    co_await self->load();
}
