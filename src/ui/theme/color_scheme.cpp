/*
 * Picks the generated role table for a brightness and blends two colours channel by channel.
 */
#include "ui/theme/color_scheme.h"

#include <cmath>

ColorScheme ColorScheme::generated(Brightness brightness) {
    return ColorScheme(brightness,
                       brightness == Brightness::dark ? theme_tables::kDarkRoles : theme_tables::kLightRoles);
}

// Expects t from 0 (from) to 1 (to); a channel going from 10 to 21 at 0.5 rounds 15.5 to 16.
QColor lerpColor(const QColor& from, const QColor& to, double t) {
    const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    const QRgb x = from.rgba();
    const QRgb y = to.rgba();
    return QColor(channel(qRed(x), qRed(y)), channel(qGreen(x), qGreen(y)), channel(qBlue(x), qBlue(y)),
                  channel(qAlpha(x), qAlpha(y)));
}
