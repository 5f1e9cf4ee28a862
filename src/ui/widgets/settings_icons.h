#pragma once

#include <QColor>
#include <QIcon>

// Line icons of the settings screens, drawn as vector shapes like AppIcon so
// that they need no icon theme and take any role colour.
enum class SettingsIcon { tune, keyboard, chart, plus, pencil, bin, close, document, paperclip, fileImport };

QIcon settingsIcon(SettingsIcon icon, const QColor& color, int size = 18);

#include "ui/theme/scheme_roles.h"

class QPalette;

// The colour of `role` in the theme the palette was made from (light or
// dark, told by the window colour), for drawing that stock palettes lack,
// such as the error colour.
QColor themeRoleColor(const QPalette& palette, SchemeRole role);
