/*
 * Converts between instants and ISO 8601 text. Writing starts from microseconds since the epoch,
 * splits off whole milliseconds for QDateTime, and appends the remainder as digits by hand, since
 * QDateTime holds nothing finer. Reading checks the shape with one regular expression, then the
 * calendar and clock values, and last picks the time zone from the designator.
 */
#include "core/utils/iso_timestamp.h"

#include <QRegularExpression>
#include <chrono>

namespace isotime {
namespace {

constexpr qint64 kMicrosPerMilli = 1000;

// Floor division, so that instants before 1970 keep a positive remainder.
qint64 floorDiv(qint64 value, qint64 divisor) {
    qint64 quotient = value / divisor;
    // Division in C++ rounds toward zero, so an inexact quotient of operands with unlike signs is
    // one too high: -1 / 1000 gives 0 and becomes -1.
    if (value % divisor != 0 && (value < 0) != (divisor < 0))
        --quotient;
    return quotient;
}

QString format(qint64 micros, Qt::TimeSpec spec) {
    const qint64 millis = floorDiv(micros, kMicrosPerMilli);
    // The floor keeps this within 0 to 999: micros = -1 gives millis = -1 and subMillis = 999, a
    // UTC time of 23:59:59.999999.
    const qint64 subMillis = micros - millis * kMicrosPerMilli;
    const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(millis, spec);
    QString text = dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (subMillis != 0)
        text += QStringLiteral("%1").arg(subMillis, 3, 10, QLatin1Char('0'));
    return text;
}

const QRegularExpression& isoPattern() {
    // \d is ASCII-only here (no Unicode properties), which is what a stored
    // timestamp may contain.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    return pattern;
}

} // namespace

qint64 nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString formatLocal(qint64 micros) {
    return format(micros, Qt::LocalTime);
}

QString formatUtc(qint64 micros) {
    return format(micros, Qt::UTC) + QLatin1Char('Z');
}

// The argument carries milliseconds only, so this text never has the three extra digits.
QString formatUtc(const QDateTime& dateTime) {
    return formatUtc(dateTime.toMSecsSinceEpoch() * kMicrosPerMilli);
}

std::optional<QDateTime> parse(const QString& text) {
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int millis = 0;
    const QString fraction = match.captured(7);
    // Padding before the cut makes the digits count as thousandths: "5" becomes 500, and "123456"
    // becomes 123.
    if (!fraction.isEmpty())
        millis = (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), millis);
    // The pattern checks digit counts only; a 30 February or an hour of 25 is turned away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    const QString zone = match.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);

    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    // Seconds east of UTC: "+05:30" leaves the digits 0530 and gives 19800, "-02" gives -7200.
    const int offset = (hours * 60 + minutes) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace isotime
