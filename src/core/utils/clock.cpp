/*
 * Reads the system clock through Qt, directly in UTC.
 */
#include "core/utils/clock.h"

QDateTime SystemClock::nowUtc() const {
    return QDateTime::currentDateTimeUtc();
}
