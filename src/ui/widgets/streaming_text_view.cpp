/*
 * Shows a growing text by keeping the latest version pending and letting a single-shot timer call
 * flush, which appends or replaces. m_shownLength and m_shownTail describe what the document holds
 * and must be updated together with it, since the next flush decides from them.
 */
#include "ui/widgets/streaming_text_view.h"

#include <QTextCursor>
#include <QTimer>

StreamingTextView::StreamingTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_frame = new QTimer(this);
    m_frame->setSingleShot(true);
    m_frame->setInterval(kFrameMs);
    connect(m_frame, &QTimer::timeout, this, &StreamingTextView::flush);
}

void StreamingTextView::setStreamText(const QString& wholeText) {
    m_pendingText = wholeText;
    if (wholeText.isEmpty()) {
        m_frame->stop();
        clear();
        m_shownLength = 0;
        m_shownTail.clear();
        Q_EMIT shownTextChanged();
        return;
    }
    // A running timer is not restarted, so frequent calls cannot postpone the flush; they only
    // replace the text it will show.
    if (!m_frame->isActive())
        m_frame->start();
}

void StreamingTextView::flush() {
    m_frame->stop();
    // At the cap this view stops growing, so later flushes insert nothing.
    const QStringView text = QStringView(m_pendingText).left(kMaxShownUnits);
    // The stream only grows: when the shown part still ends where it did,
    // append the tail; anything else replaces the whole text.
    const bool grows = m_shownLength > 0 && text.size() >= m_shownLength &&
                       text.mid(m_shownLength - m_shownTail.size(), m_shownTail.size()) == m_shownTail;
    if (grows) {
        // With 100 units shown and 150 given, units 36 to 99 are compared and the insertion starts
        // at 100.
        if (text.size() > m_shownLength) {
            QTextCursor cursor(document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text.mid(m_shownLength).toString());
        }
    } else if (m_shownLength == 0 && document()->isEmpty()) {
        QTextCursor(document()).insertText(text.toString());
    } else {
        setPlainText(text.toString());
    }
    m_shownLength = text.size();
    m_shownTail = text.right(64).toString();
    Q_EMIT shownTextChanged();
}
