#include "ui/theme/theme_role_color.h"

#include <QPalette>

Brightness paletteBrightness(const QPalette& palette) {
    // Style rules such as "background: transparent" leave a clear window
    // colour behind; the text colour still tells the two schemes apart.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) {
        const QColor background = palette.color(role);
        if (background.alpha() >= 128)
            return background.lightness() < 128 ? Brightness::dark : Brightness::light;
    }
    return palette.color(QPalette::WindowText).lightness() >= 128 ? Brightness::dark : Brightness::light;
}

QColor themeRoleColor(const QPalette& palette, SchemeRole role) {
    return ColorScheme::generated(paletteBrightness(palette)).color(role);
}

AppColors themeAppColors(const QPalette& palette) {
    return AppColors::fromScheme(ColorScheme::generated(paletteBrightness(palette)));
}
