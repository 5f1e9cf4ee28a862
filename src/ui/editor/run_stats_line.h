#pragma once

#include "transforms/transform_executor.h"

#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;

// One line about an AI run under the output: a timer icon, the elapsed time
// (live while the run goes on, redrawn every 100 ms), the tier and the model,
// and a lock when the tier selector fixed the tier. The tooltip spells it out.
class RunStatsLine final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kToolTipDelayMs = 400;

    explicit RunStatsLine(QWidget* parent = nullptr);

    void setStats(const std::optional<TransformRunStats>& stats);

    // The line's text and tooltip for `stats`, `shown` being the time to show.
    static QString lineText(const TransformRunStats& stats, std::chrono::milliseconds shown);
    static QString toolTipText(const TransformRunStats& stats, std::chrono::milliseconds shown);
    // The time shown now: the finished run's elapsed time, else the time since it started.
    static std::chrono::milliseconds shownElapsed(const TransformRunStats& stats);

    QString text() const;
    QLabel* clockLabel() const { return m_clock; }
    QLabel* detailsLabel() const { return m_text; }
    bool isTicking() const { return m_ticker.isActive(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _refresh();
    int _clockWidth(const QString& clock) const;
    void _syncTheme();

    std::optional<TransformRunStats> m_stats;
    QLabel* m_icon;
    // The elapsed time, in a box as wide as its widest figures, so that
    // the rest of the line stands still while the clock runs.
    QLabel* m_clock;
    // " · tier · model"
    QLabel* m_text;
    QLabel* m_lock;
    QTimer m_ticker;
};
