#include "ui/theme/theme_role_color.h"

#include <QPalette>

Brightness paletteBrightness(const QPalette& palette) {
    // The Light role carries the scheme's surfaceBright, and no style rule
    // touches it. Backgrounds and text colours would mislead: a rule such as
    // "background: transparent" clears the window colour, and a filled button
    // has a dark background in the light scheme.
    return palette.color(QPalette::Light).lightness() < 128 ? Brightness::dark : Brightness::light;
}

ColorScheme themeScheme(const QPalette& palette) {
    return ColorScheme::generated(paletteBrightness(palette));
}

QColor themeRoleColor(const QPalette& palette, SchemeRole role) {
    return ColorScheme::generated(paletteBrightness(palette)).color(role);
}

AppColors themeAppColors(const QPalette& palette) {
    return AppColors::fromScheme(ColorScheme::generated(paletteBrightness(palette)));
}
