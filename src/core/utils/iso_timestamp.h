#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// ISO 8601 timestamps as stored in the database and in JSON: date, "T", time
// with milliseconds, plus three more digits of microseconds only when those are
// not zero (2026-03-01T14:05:09.123 or 2026-03-01T14:05:09.123456).
namespace isotime {

// Microseconds since the Unix epoch, from the system clock.
qint64 nowMicros();

// Local wall-clock time of `micros`, without a zone designator.
QString formatLocal(qint64 micros);

// UTC time of `micros`, followed by "Z".
QString formatUtc(qint64 micros);

// UTC time of `dateTime` (converted first), followed by "Z".
QString formatUtc(const QDateTime& dateTime);

// Reads an ISO 8601 date-time: "YYYY-MM-DD", "T" or a blank, "HH:MM", optional
// ":SS" and fraction (any number of digits; below a millisecond is dropped),
// optional "Z" or "+HH:MM"/"-HH:MM"/"+HHMM"/"+HH". Without a designator the
// text is local time. None when the text is not such a date-time.
std::optional<QDateTime> parse(const QString& text);

} // namespace isotime
