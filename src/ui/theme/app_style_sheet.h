#pragma once

#include "ui/theme/color_scheme.h"

#include <QString>

// The one application style sheet, over the roles of `scheme`: the component
// rules (radii, borders, text sizes) of every screen, the preferences window
// and its dialogs included, and the text tones (see text_tone.h). The theme
// manager sets it on the application together with the scheme's palette.
QString appStyleSheet(const ColorScheme& scheme);
