/*
 * Builds two colour families, at hues 45 and 160, for a light or a dark scheme; only the light set
 * borrows the scheme's surface colour.
 */
#include "ui/theme/app_colors.h"

namespace {

// (alpha, hue in degrees, saturation, lightness)
QColor hsl(double alpha, double hue, double saturation, double lightness) {
    // Qt takes the hue as a fraction of the circle: 45 degrees becomes 0.125.
    return QColor::fromHslF(float(hue / 360.0), float(saturation), float(lightness), float(alpha));
}

} // namespace

AppColors AppColors::fromScheme(const ColorScheme& scheme) {
    if (scheme.brightness() == Brightness::light) {
        const QColor surface = scheme.color(SchemeRole::surface);
        return AppColors{hsl(1, 45, 0.9, 0.28),  surface, hsl(1, 45, 0.8, 0.92),  hsl(1, 45, 0.85, 0.22),
                         hsl(1, 160, 0.7, 0.35), surface, hsl(1, 160, 0.6, 0.92), hsl(1, 160, 0.7, 0.22)};
    }
    // Here the third colour of each family is its first at a tenth of the opacity.
    return AppColors{hsl(1, 45, 0.8, 0.5),   hsl(1, 45, 0.3, 0.1),   hsl(0.1, 45, 0.8, 0.5),   hsl(1, 45, 0.75, 0.65),
                     hsl(1, 160, 0.7, 0.52), hsl(1, 160, 0.3, 0.08), hsl(0.1, 160, 0.7, 0.52), hsl(1, 160, 0.65, 0.7)};
}
