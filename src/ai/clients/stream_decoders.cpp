/*
 * Cuts a byte stream that arrives in arbitrary pieces into server-sent events or into JSON lines.
 * Both decoders append each read to a buffer, take out the finished lines and keep the unfinished
 * rest for the next feed. In SseDecoder, processLine collects fields into the event being built
 * and dispatch emits it at a blank line. finish() ends a stream and resets the state, so it has to
 * be called before the same decoder reads another one.
 */
#include "ai/clients/stream_decoders.h"

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// '\r' counts as blank, so a line of stray carriage returns is not passed on as a JSON document.
bool isBlank(QByteArrayView line) {
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

QByteArrayView withoutTrailingCr(QByteArrayView line) {
    if (!line.isEmpty() && line.back() == '\r')
        line.chop(1);
    return line;
}

} // namespace

// ---------------------------------------------------------------------------
// SseDecoder

QList<SseEvent> SseDecoder::feed(QByteArrayView bytes) {
    QList<SseEvent> out;
    if (bytes.isEmpty())
        return out;
    m_buffer.append(bytes);

    const char* data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype lineStart = 0;
    // Resumes where the last feed stopped. The data pointer stays valid through the loop because
    // m_buffer is changed only after it.
    qsizetype i = m_scanned;
    while (i < size) {
        const char c = data[i];
        if (m_afterCr) {
            // The '\r' that ended the previous line may have been the last byte
            // of an earlier read; its '\n' must not count as a blank line.
            m_afterCr = false;
            if (c == '\n') {
                // Moving lineStart as well keeps the '\n' out of the next line. With "data: a\r"
                // in one read and "\n\r\n" in the next, the first '\n' is skipped here, the '\r'
                // then ends an empty line, and exactly one event comes out.
                lineStart = ++i;
                continue;
            }
        }
        if (c == '\n' || c == '\r') {
            processLine(QByteArrayView(data + lineStart, i - lineStart), out);
            m_afterCr = (c == '\r');
            lineStart = ++i;
            continue;
        }
        ++i;
    }

    // Only the unfinished line stays; it was fully scanned already.
    if (lineStart > 0)
        m_buffer.remove(0, lineStart);
    m_scanned = m_buffer.size();
    return out;
}

void SseDecoder::processLine(QByteArrayView line, QList<SseEvent>& out) {
    // The mark is removed only at the very start of the stream; left in place, it would become
    // part of the first field name, and "data" would not match.
    if (m_firstLine) {
        m_firstLine = false;
        if (line.startsWith(QByteArrayView(kUtf8Bom)))
            line = line.sliced(3);
    }

    if (line.isEmpty()) {
        dispatch(out);
        return;
    }
    if (line.front() == ':')
        return; // comment, e.g. keep-alives or ": OPENROUTER PROCESSING"

    // A line without a colon is a field name with an empty value. Only one space after the colon
    // is dropped, so "data:  x" yields " x".
    QByteArrayView field = line;
    QByteArrayView value;
    const qsizetype colon = line.indexOf(':');
    if (colon >= 0) {
        field = line.first(colon);
        value = line.sliced(colon + 1);
        if (value.startsWith(' '))
            value = value.sliced(1);
    }

    if (field == "data") {
        // Tests the flag and not whether m_data is empty: "data:" followed by "data: x" must give
        // "\nx", keeping the empty first line.
        if (m_hasData)
            m_data.append('\n');
        m_data.append(value);
        m_hasData = true;
        m_eventPending = true;
    } else if (field == "event") {
        m_eventName = value.toByteArray();
        m_eventPending = true;
    } else if (field == "id") {
        // A NUL in the id makes the whole field invalid.
        if (!value.contains('\0'))
            m_lastId = QString::fromUtf8(value);
        m_eventPending = true;
    } else {
        // "retry" and unknown fields carry nothing the clients use, but they
        // still belong to the event being built.
        m_eventPending = true;
    }
}

void SseDecoder::dispatch(QList<SseEvent>& out) {
    if (m_hasData) {
        out.append(SseEvent{QString::fromUtf8(m_eventName), QString::fromUtf8(m_data), m_lastId});
    }
    // Cleared even when nothing was emitted, so the name of an event without data does not pass to
    // the next one. m_lastId is left alone on purpose, as ids outlive their event.
    m_data.clear();
    m_eventName.clear();
    m_hasData = false;
    m_eventPending = false;
}

bool SseDecoder::finish() {
    // Has to be worked out before the resets below wipe what it tests.
    const bool clean = m_buffer.isEmpty() && !m_eventPending;
    m_buffer.clear();
    m_scanned = 0;
    m_afterCr = false;
    m_firstLine = true;
    m_data.clear();
    m_eventName.clear();
    m_lastId.clear();
    m_hasData = false;
    m_eventPending = false;
    return clean;
}

// ---------------------------------------------------------------------------
// NdjsonDecoder

QList<QString> NdjsonDecoder::feed(QByteArrayView bytes) {
    QList<QString> out;
    if (bytes.isEmpty())
        return out;
    m_buffer.append(bytes);

    const char* data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    qsizetype lineStart = 0;
    for (qsizetype i = m_scanned; i < size; ++i) {
        // Searching raw bytes is sound because '\n' never occurs inside a multi-byte UTF-8
        // character.
        if (data[i] != '\n')
            continue;
        const QByteArrayView line = withoutTrailingCr(QByteArrayView(data + lineStart, i - lineStart));
        if (!isBlank(line))
            out.append(QString::fromUtf8(line));
        lineStart = i + 1;
    }

    if (lineStart > 0)
        m_buffer.remove(0, lineStart);
    m_scanned = m_buffer.size();
    return out;
}

std::optional<QString> NdjsonDecoder::finish() {
    std::optional<QString> last;
    // line is a view into m_buffer, so the text must be converted before the buffer is cleared.
    const QByteArrayView line = withoutTrailingCr(m_buffer);
    if (!isBlank(line))
        last = QString::fromUtf8(line);
    m_buffer.clear();
    m_scanned = 0;
    return last;
}
