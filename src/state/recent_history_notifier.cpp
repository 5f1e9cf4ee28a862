#include "state/recent_history_notifier.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcRecentHistory, "tandry.history")

RecentHistoryNotifier::RecentHistoryNotifier(HistoryDao& history, bool loadNow, QObject* parent)
    : StateNotifier<QList<TransformHistoryData>>({}, parent), m_history(history) {
    if (loadNow)
        refresh();
}

QCoro::Task<void> RecentHistoryNotifier::refresh() {
    const quint64 generation = ++m_generation;
    ++m_pending;
    const QPointer<RecentHistoryNotifier> self(this);
    Result<QList<TransformHistoryData>> rows = co_await m_history.recentHistory();
    if (!self)
        co_return;
    --m_pending;
    // A later refresh was started while this one ran; its answer is the one to show.
    if (generation != m_generation) {
        Q_EMIT loadFinished();
        co_return;
    }
    if (!rows.isOk()) {
        // The reason comes from SQLite and names no user text.
        m_lastError = rows.error();
        qCWarning(lcRecentHistory).noquote() << "Recent history could not be read:" << m_lastError;
        Q_EMIT loadFinished();
        co_return;
    }
    m_lastError.clear();
    m_loaded = true;
    setValue(std::move(rows).value());
    Q_EMIT loadFinished();
}

QCoro::Task<int> RecentHistoryNotifier::record(QList<ChainStep> steps) {
    if (steps.isEmpty())
        co_return 0;
    const QPointer<RecentHistoryNotifier> self(this);
    // The DAO outlives every holder that reads it (both belong to the application state).
    HistoryDao& history = m_history;
    int stored = 0;
    for (const ChainStep& step : std::as_const(steps)) {
        const Result<qint64> row =
            co_await history.insertRecord(step.inputText, step.outputText, step.transformId, step.transformName);
        if (row)
            ++stored;
        else
            qCWarning(lcRecentHistory).noquote() << "A history entry could not be stored:" << row.error();
    }
    if (self)
        co_await self->refresh();
    co_return stored;
}
