#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class StreamingTextView;

// The result preview under the list. While the run goes on it shows
// "Generating…" and then the growing text; a finished result gets the chain
// button and the accept hints; a failure shows only the error box. The text
// view lays out at most the first StreamingTextView::kMaxShownUnits; the rest
// is counted, and accepting uses it all.
class PaletteResultPreview final : public QFrame {
    Q_OBJECT
public:
    struct State {
        bool isStreaming = false;
        std::optional<QString> error;
        bool canChain = false;
        bool applyWhenDone = false;
        bool hasText = false;
        bool operator==(const State&) const = default;
    };

    explicit PaletteResultPreview(QWidget* parent = nullptr);

    void setState(const State& state);
    // The whole output so far; shown at the next frame.
    void setText(const QString& wholeText);
    // Applies a pending text now (tests, and before a screenshot).
    void flushText();

    // The footer line for a state (also what the view shows).
    static QString footerText(const State& state);
    QString shownText() const;
    QLabel* footer() const { return m_footer; }
    QLabel* errorLabel() const { return m_errorText; }
    QToolButton* chainButton() const { return m_chain; }
    StreamingTextView* body() const { return m_body; }
    QLabel* generatingLabel() const { return m_generating; }
    QLabel* yoloLabel() const { return m_yolo; }
    QLabel* truncationLabel() const { return m_truncated; }
    QWidget* progress() const { return m_progress; }

Q_SIGNALS:
    void chainClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _syncTheme();
    void _syncBody();
    void _onShownTextChanged();

    State m_state;
    QStackedWidget* m_pages;
    // The normal page.
    QLabel* m_title;
    QLabel* m_bolt;
    QLabel* m_yolo;
    QWidget* m_progress;
    QToolButton* m_chain;
    QStackedWidget* m_bodyPages;
    QLabel* m_generating;
    StreamingTextView* m_body;
    QLabel* m_truncated;
    QLabel* m_footer;
    // The error page.
    QLabel* m_errorIcon;
    QLabel* m_errorText;
};
