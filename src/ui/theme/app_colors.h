#pragma once

#include "ui/theme/color_scheme.h"

#include <QColor>

// The application's own semantic colours beside the scheme: a warning state
// and a success state, four colours each. Panels draw their border with the
// accent at 40 % opacity.
struct AppColors {
    QColor warning;
    QColor warningSurface;
    QColor warningContainer;
    QColor onWarningContainer;
    QColor success;
    QColor successSurface;
    QColor successContainer;
    QColor onSuccessContainer;

    // The light or the dark set, by the scheme's brightness; the light
    // surfaces are the scheme's own surface.
    static AppColors fromScheme(const ColorScheme& scheme);

    bool operator==(const AppColors&) const = default;
};
