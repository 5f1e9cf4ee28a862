#pragma once

#include <QPlainTextEdit>
#include <QString>

class QTimer;

// A read-only text view for a result that arrives as "the whole output so
// far": only the new tail is appended, and at most once per frame, so a long
// streamed reply costs time linear in its size. Text past kMaxShownUnits is
// not laid out (one long line of megabytes takes minutes to wrap, and nobody
// reads that much on screen); the caller offers the whole text by other means.
class StreamingTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;
    static constexpr qsizetype kMaxShownUnits = 100000;

    explicit StreamingTextView(QWidget* parent = nullptr);

    // The whole text so far; shown at the next frame. The empty text clears
    // the view at once (a new run).
    void setStreamText(const QString& wholeText);
    // Applies a pending text now (tests, and before a screenshot).
    void flush();

    // The length of the whole text last given, shown or pending.
    qsizetype totalLength() const { return m_pendingText.size(); }
    bool hasText() const { return !m_pendingText.isEmpty() || m_shownLength > 0; }
    bool isTruncated() const { return m_shownLength < m_pendingText.size() && m_shownLength == kMaxShownUnits; }

Q_SIGNALS:
    // The shown text changed (after a frame's flush or a clear).
    void shownTextChanged();

private:
    QString m_pendingText;
    qsizetype m_shownLength = 0;
    QString m_shownTail;
    QTimer* m_frame;
};
