#pragma once

#include "ui/theme/app_colors.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/scheme_roles.h"

#include <QColor>

class QPalette;

// The one mapping from a QPalette to the scheme roles it has no role for
// (containers, outline variant, tertiary, error, the success and warning
// colours). Widgets and delegates draw with their own palette() (or the
// option's palette) and ask here for the rest, so whatever they paint follows
// a theme switch together with the palette, with no theme object in hand.

// Which of the two schemes `palette` was made from (AppTheme::palette() puts
// the scheme's surfaceBright in QPalette::Light, which style rules leave alone).
Brightness paletteBrightness(const QPalette& palette);

// The whole scheme `palette` was made from, for code that draws with several roles.
ColorScheme themeScheme(const QPalette& palette);

// The colour of `role` in the scheme `palette` was made from.
QColor themeRoleColor(const QPalette& palette, SchemeRole role);

// The application's success and warning colours for the scheme of `palette`.
AppColors themeAppColors(const QPalette& palette);
