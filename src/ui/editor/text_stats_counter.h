#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// Keeps "chars · words · lines" of a text that changes as the user types.
// Short texts are counted at once; a long one is counted on a worker a
// moment after the typing pauses, so a keystroke in a large text never waits
// for a scan of all of it. Results of an older text are dropped.
class TextStatsCounter final : public QObject {
    Q_OBJECT
public:
    // Texts up to this many UTF-16 units are counted on the spot.
    static constexpr qsizetype kInlineLimit = 100000;
    static constexpr int kPauseMs = 120;

    explicit TextStatsCounter(QObject* parent = nullptr);
    ~TextStatsCounter() override;

    // The text changed; `length` is its size in UTF-16 units and `text`
    // reads it (only called when the count is due).
    void textChanged(qsizetype length, std::function<QString()> text);
    const QString& stats() const { return m_stats; }
    // Whether a count for the latest text is still outstanding.
    bool isPending() const { return m_pending.isActive() || m_counting; }

Q_SIGNALS:
    void statsChanged(const QString& stats);

private:
    void _countNow();
    void _publish(const QString& stats);

    std::function<QString()> m_read;
    QString m_stats;
    QTimer m_pending;
    QFutureWatcher<QString> m_watcher;
    int m_generation = 0;
    int m_watchedGeneration = 0;
    // From handing a text to the worker until its result has been taken in
    // here (the worker ends a moment before its finished signal arrives).
    bool m_counting = false;
};
