#include "ui/editor/text_stats_counter.h"

#include "core/utils/text_stats.h"

#include <QtConcurrent/QtConcurrentRun>

TextStatsCounter::TextStatsCounter(QObject* parent) : QObject(parent), m_stats(formatTextStats(QString())) {
    m_pending.setSingleShot(true);
    m_pending.setInterval(kPauseMs);
    connect(&m_pending, &QTimer::timeout, this, &TextStatsCounter::_countNow);
    connect(&m_watcher, &QFutureWatcher<QString>::finished, this, [this] {
        m_counting = false;
        // Only the count of the latest text is shown.
        if (m_watchedGeneration == m_generation)
            _publish(m_watcher.result());
    });
}

TextStatsCounter::~TextStatsCounter() {
    m_watcher.waitForFinished();
}

void TextStatsCounter::textChanged(qsizetype length, std::function<QString()> text) {
    ++m_generation;
    m_read = std::move(text);
    if (length <= kInlineLimit) {
        m_pending.stop();
        _publish(formatTextStats(m_read()));
        return;
    }
    m_pending.start();
}

void TextStatsCounter::_countNow() {
    if (m_counting) {
        // One count at a time; the latest text is counted when this one ends.
        m_pending.start();
        return;
    }
    m_watchedGeneration = m_generation;
    m_counting = true;
    // The copy is shared, not duplicated: the worker reads a snapshot.
    m_watcher.setFuture(QtConcurrent::run([text = m_read()] { return formatTextStats(text); }));
}

void TextStatsCounter::_publish(const QString& stats) {
    if (stats == m_stats)
        return;
    m_stats = stats;
    Q_EMIT statsChanged(m_stats);
}
