#pragma once

#include "ui/theme/scheme_roles.h"

#include <QColor>

class QPalette;

// The colour of `role` in the theme the palette was made from (light or
// dark, told by the window colour), for drawing that stock palettes lack,
// such as the error colour.
QColor themeRoleColor(const QPalette& palette, SchemeRole role);
