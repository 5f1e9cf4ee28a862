#include "core/utils/duration_format.h"

QString formatElapsed(std::chrono::nanoseconds duration) {
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(duration).count();
    if (ms < 1000)
        return QString::number(ms) + QStringLiteral("ms");
    const double seconds = static_cast<double>(ms) / 1000.0;
    if (seconds >= 60.0) {
        // Round to tenths first and carry into the minutes, so 1m 59.96s reads
        // "2m 00.0s" rather than "1m 60.0s".
        const qint64 tenths = (ms + 50) / 100;
        const qint64 minutes = tenths / 600;
        const double restSeconds = static_cast<double>(tenths % 600) / 10.0;
        return QString::number(minutes) + QStringLiteral("m ") +
               QString::number(restSeconds, 'f', 1).rightJustified(4, QLatin1Char('0')) + QStringLiteral("s");
    }
    return QString::number(seconds, 'f', 2) + QStringLiteral("s");
}
