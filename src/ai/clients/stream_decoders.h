#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// Byte-level framing for streamed AI replies. Network reads can end anywhere:
// mid-line, between the "\r" and "\n" of a CRLF, or inside a multi-byte UTF-8
// character. Both decoders therefore keep raw bytes and decode UTF-8 only once
// a whole event (SSE) or line (NDJSON) has arrived. Each byte is scanned once,
// so the total cost stays linear in the size of the stream.

// One server-sent event.
struct SseEvent {
    QString event; // the "event:" field; empty when the event had none
    QString data;  // every "data:" line of the event, joined with "\n"
    QString id;    // the last "id:" seen so far in the stream (it persists across events)

    bool operator==(const SseEvent&) const = default;
};

// text/event-stream decoder. Lines may end in "\n", "\r\n" or "\r"; a blank line
// ends an event; lines starting with ':' are comments; "retry:" and unknown
// fields are ignored. An event without any data line is not reported.
class SseDecoder final {
public:
    // Appends bytes and returns the events completed by them, in stream order.
    QList<SseEvent> feed(QByteArrayView bytes);

    // Ends the stream. Returns true when it stopped on an event boundary, false
    // when an unterminated line or an event without its closing blank line was
    // pending (i.e. the reply was cut off). Pending input is discarded and the
    // decoder is ready for a new stream.
    bool finish();

private:
    void processLine(QByteArrayView line, QList<SseEvent>& out);
    void dispatch(QList<SseEvent>& out);

    QByteArray m_buffer;     // undecoded bytes: at most one incomplete line
    qsizetype m_scanned = 0; // bytes of m_buffer already known to hold no line end
    bool m_afterCr = false;  // the previous line ended in '\r'; a following '\n' belongs to it
    bool m_firstLine = true; // a UTF-8 byte-order mark may start the stream

    QByteArray m_data; // joined data lines of the event being built
    QByteArray m_eventName;
    QString m_lastId;
    bool m_hasData = false;
    bool m_eventPending = false; // a field line was seen since the last blank line
};

// application/x-ndjson decoder: one JSON document per '\n'-terminated line.
// A trailing '\r' is dropped and blank lines are skipped.
class NdjsonDecoder final {
public:
    // Appends bytes and returns the complete, non-blank lines they finished.
    QList<QString> feed(QByteArrayView bytes);

    // Ends the stream and returns the last line if it was not terminated by a
    // newline (and is not blank). Callers may still parse it; whether the reply
    // is complete is decided by its content (the closing object), not by the
    // newline. The decoder is ready for a new stream afterwards.
    std::optional<QString> finish();

private:
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
};
