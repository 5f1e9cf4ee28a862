#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class ThemeManager;

// The result preview under the list. While the run goes on it shows
// "Generating…" and then the growing text; a finished result gets the chain
// button and the accept hints; a failure shows only the error box. Streamed
// text arrives as "the whole output so far": only the new tail is appended,
// and at most once per frame, so a long reply costs time linear in its size.
class PaletteResultPreview final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;
    // The most the preview lays out. Text layout is not linear enough for a
    // 10 MB result (one long line takes minutes to wrap), and nobody reads
    // that much in a preview: the rest is counted, and accepting uses it all.
    static constexpr qsizetype kMaxShownUnits = 100000;

    struct State {
        bool isStreaming = false;
        std::optional<QString> error;
        bool canChain = false;
        bool applyWhenDone = false;
        bool hasText = false;
        bool operator==(const State&) const = default;
    };

    explicit PaletteResultPreview(const ThemeManager& theme, QWidget* parent = nullptr);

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
    QPlainTextEdit* body() const { return m_body; }
    QLabel* generatingLabel() const { return m_generating; }
    QLabel* yoloLabel() const { return m_yolo; }
    QLabel* truncationLabel() const { return m_truncated; }
    QWidget* progress() const { return m_progress; }

Q_SIGNALS:
    void chainClicked();

private:
    void _syncTheme();
    void _syncBody();

    const ThemeManager& m_theme;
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
    QPlainTextEdit* m_body;
    QLabel* m_truncated;
    QLabel* m_footer;
    // The error page.
    QLabel* m_errorIcon;
    QLabel* m_errorText;

    QString m_pendingText;
    qsizetype m_shownLength = 0;
    QString m_shownTail;
    QTimer* m_frame;
};
