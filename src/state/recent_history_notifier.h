#pragma once

#include "core/database/daos/history_dao.h"
#include "core/models/palette_chain.h"
#include "core/utils/state_notifier.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The most recent history records (at most HistoryDao::kRecentLimit), newest
// first. The rows are read on the database worker, never on the UI thread: the
// value starts empty and is replaced when a read completes. History is written
// through record(), which reads the rows again itself once its inserts are done.
class RecentHistoryNotifier final : public StateNotifier<QList<TransformHistoryData>> {
    Q_OBJECT
public:
    // `loadNow` starts the first read at once; tests may hold it back.
    explicit RecentHistoryNotifier(HistoryDao& history, bool loadNow = true, QObject* parent = nullptr);

    // Reads the rows again and publishes them. When reads overlap only the
    // newest one publishes, so an older answer can never replace a newer one.
    // A failed read keeps the rows shown so far and is remembered in lastError().
    QCoro::Task<void> refresh();

    // Adds one history row per step, in order (lists sort by time), then reads
    // the recent rows again. Answers how many rows were stored; a row that could
    // not be stored is logged (without its text) and the rest still go in.
    QCoro::Task<int> record(QList<ChainStep> steps);

    // Whether a read has completed successfully at least once.
    bool isLoaded() const { return m_loaded; }
    // Whether a read is under way.
    bool isLoading() const { return m_pending > 0; }
    // Why the latest read failed; empty after a successful one.
    const QString& lastError() const { return m_lastError; }

Q_SIGNALS:
    // A read finished (with or without new rows); tests and views that show a
    // loading state listen to this.
    void loadFinished();

private:
    HistoryDao& m_history;
    quint64 m_generation = 0;
    int m_pending = 0;
    bool m_loaded = false;
    QString m_lastError;
};
