#include "core/utils/duration_format.h"

QString formatElapsed(std::chrono::nanoseconds duration) {
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(duration).count();
    if (ms < 1000)
        return QString::number(ms) + QStringLiteral("ms");
    const double seconds = static_cast<double>(ms) / 1000.0;
    if (seconds >= 60.0) {
        const qint64 minutes = duration_cast<std::chrono::minutes>(duration).count();
        const double restSeconds = static_cast<double>(ms % 60000) / 1000.0;
        return QString::number(minutes) + QStringLiteral("m ") +
               QString::number(restSeconds, 'f', 1).rightJustified(4, QLatin1Char('0')) + QStringLiteral("s");
    }
    return QString::number(seconds, 'f', 2) + QStringLiteral("s");
}
