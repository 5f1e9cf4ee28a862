#pragma once

#include "ui/theme/app_colors.h"
#include "ui/theme/color_scheme.h"

#include <QFont>
#include <QPalette>
#include <QString>

// The text sizes of the theme (logical pixels, weights where they differ).
enum class TextStyle {
    titleMedium, // 16 semi-bold
    titleSmall,  // 14 semi-bold
    bodyLarge,   // 14
    bodyMedium,  // 13
    bodySmall,   // 12
    labelLarge,  // 13 medium
    labelMedium, // 12 medium, letter spacing 0.5
    labelSmall,  // 11 medium
};

// One complete look: the colour scheme, the application's semantic colours,
// the QPalette every stock widget draws with, and the one style layer that
// holds the component rules (radii, borders, text sizes). Widgets ask for
// roles here and never name colours of their own.
class AppTheme final {
public:
    // The theme for `brightness`, from the generated scheme of the seed colour.
    static AppTheme build(Brightness brightness);

    Brightness brightness() const { return m_scheme.brightness(); }
    const ColorScheme& scheme() const { return m_scheme; }
    const AppColors& appColors() const { return m_colors; }
    QColor color(SchemeRole role) const { return m_scheme.color(role); }

    QPalette palette() const;
    // The one application style sheet over the roles of this theme (app_style_sheet.h).
    QString styleSheet() const;

    // "Inter" when it is installed, otherwise the system's sans-serif face.
    static QString fontFamily();
    static QFont font(TextStyle style);
    static QFont monospaceFont(int pixelSize);

    bool operator==(const AppTheme&) const = default;

private:
    AppTheme(ColorScheme scheme, AppColors colors) : m_scheme(std::move(scheme)), m_colors(std::move(colors)) {}

    ColorScheme m_scheme;
    AppColors m_colors;
};
