#include "ui/theme/theme_role_color.h"

#include "ui/theme/color_scheme.h"

#include <QPalette>

QColor themeRoleColor(const QPalette& palette, SchemeRole role) {
    const Brightness brightness =
        palette.color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
    return ColorScheme::generated(brightness).color(role);
}
