#pragma once

#include "transforms/transform_executor.h"

#include <QFrame>
#include <QString>
#include <optional>

class QGridLayout;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class BusyIndicator;
class RunStatsLine;
class StreamingTextView;
class TextStatsCounter;

// The editor's output: an "Output" header with a progress mark while a run
// goes on and the "Use as input" (finished results only) and "Copy to
// clipboard" (also while streaming) buttons; the result box (the growing
// text, a hint while there is none, or the error on the error colour — the
// error wins over any partial output); and a footer with the output's
// statistics and the AI run's statistics line.
class TextOutputPane final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopiedNoticeMs = 1000;

    struct State {
        QString output;
        bool isRunning = false;
        std::optional<QString> error;
        std::optional<TransformRunStats> runStats;
    };

    explicit TextOutputPane(QWidget* parent = nullptr);

    void setState(const State& state);
    // Applies a pending streamed text now (tests, and before a screenshot).
    void flush();

    // The hint shown when there is neither output nor error.
    static QString hintText(bool isRunning);

    QToolButton* useAsInputButton() const { return m_useAsInput; }
    QToolButton* copyButton() const { return m_copy; }
    QLabel* hintLabel() const { return m_hint; }
    QLabel* errorLabel() const { return m_error; }
    StreamingTextView* resultView() const { return m_result; }
    QLabel* statsLabel() const { return m_stats; }
    RunStatsLine* runStatsLine() const { return m_runStats; }
    QLabel* copiedNotice() const { return m_copied; }
    QWidget* progress() const;
    // Which of hint, text and error the box shows now.
    QWidget* shownBody() const;

Q_SIGNALS:
    void useAsInputClicked();
    void copyClicked();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _syncTheme();
    void _placeFooter(bool wrapped);
    void _syncFooter();
    void _onTruncationChanged();

    State m_state;
    QLabel* m_title;
    BusyIndicator* m_progress;
    QLabel* m_copied;
    QToolButton* m_useAsInput;
    QToolButton* m_copy;
    QFrame* m_box;
    QStackedWidget* m_body;
    QLabel* m_hint;
    StreamingTextView* m_result;
    QLabel* m_error;
    QLabel* m_truncated;
    QLabel* m_stats;
    RunStatsLine* m_runStats;
    QGridLayout* m_footer;
    bool m_footerWrapped = false;
    TextStatsCounter* m_counter;
    QTimer* m_copiedTimer;
};
