/*
 * Builds a complete theme from a brightness and turns it into what Qt widgets take: a palette, a
 * style sheet and fonts. build() makes the scheme and derives the semantic colours from it;
 * palette() and styleSheet() then read that one scheme, which keeps them in step. The font
 * functions need no theme object, and the results of their family lookups are kept for the life of
 * the process.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/app_style_sheet.h"

#include <QFontDatabase>
#include <QFontInfo>

AppTheme AppTheme::build(Brightness brightness) {
    // The semantic colours are derived before the moves below, since the scheme must not be read
    // once it has been moved from.
    ColorScheme scheme = ColorScheme::generated(brightness);
    AppColors colors = AppColors::fromScheme(scheme);
    return AppTheme(std::move(scheme), std::move(colors));
}

QPalette AppTheme::palette() const {
    const auto c = [this](SchemeRole role) { return color(role); };
    QPalette p;
    // QPalette::All covers the active, inactive and disabled groups, so a window that loses the
    // focus keeps its colours.
    const auto set = [&p](QPalette::ColorRole role, const QColor& color) { p.setColor(QPalette::All, role, color); };
    set(QPalette::Window, c(SchemeRole::surface));
    set(QPalette::WindowText, c(SchemeRole::onSurface));
    set(QPalette::Base, c(SchemeRole::surface));
    set(QPalette::AlternateBase, c(SchemeRole::surfaceContainerLow));
    set(QPalette::ToolTipBase, c(SchemeRole::surfaceContainerHigh));
    set(QPalette::ToolTipText, c(SchemeRole::onSurfaceVariant));
    set(QPalette::PlaceholderText, c(SchemeRole::onSurfaceVariant));
    set(QPalette::Text, c(SchemeRole::onSurface));
    set(QPalette::Button, c(SchemeRole::surfaceContainerHigh));
    set(QPalette::ButtonText, c(SchemeRole::onSurface));
    set(QPalette::BrightText, c(SchemeRole::error));
    set(QPalette::Highlight, c(SchemeRole::primary));
    set(QPalette::HighlightedText, c(SchemeRole::onPrimary));
    set(QPalette::Link, c(SchemeRole::primary));
    set(QPalette::LinkVisited, c(SchemeRole::tertiary));
    // Also how themeRoleColor() tells the scheme of a palette (theme_role_color.h).
    set(QPalette::Light, c(SchemeRole::surfaceBright));
    set(QPalette::Midlight, c(SchemeRole::surfaceContainerHigh));
    set(QPalette::Mid, c(SchemeRole::outlineVariant));
    set(QPalette::Dark, c(SchemeRole::outline));
    set(QPalette::Shadow, c(SchemeRole::shadow));
    // Disabled content: the surface's text at 38 % opacity.
    QColor disabled = c(SchemeRole::onSurface);
    disabled.setAlphaF(0.38f);
    // Has to come after the calls above, which also fill the disabled group and would overwrite
    // these three.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

QString AppTheme::styleSheet() const {
    return appStyleSheet(m_scheme);
}

QString AppTheme::fontFamily() {
    // Looked up once, at the first call, so a font the application adds itself has to be
    // registered before that; QFontDatabase needs the QGuiApplication to exist.
    static const bool hasInter = QFontDatabase::families().contains(QStringLiteral("Inter"));
    return hasInter ? QStringLiteral("Inter") : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont AppTheme::font(TextStyle style) {
    struct Look {
        int px;
        QFont::Weight weight;
        double spacing;
    };
    // A value outside the enum keeps this look, the same as bodyMedium.
    Look look{13, QFont::Normal, 0};
    switch (style) {
    case TextStyle::titleMedium:
        look = {16, QFont::DemiBold, 0};
        break;
    case TextStyle::titleSmall:
        look = {14, QFont::DemiBold, 0};
        break;
    case TextStyle::bodyLarge:
        look = {14, QFont::Normal, 0};
        break;
    case TextStyle::bodyMedium:
        look = {13, QFont::Normal, 0};
        break;
    case TextStyle::bodySmall:
        look = {12, QFont::Normal, 0};
        break;
    case TextStyle::labelLarge:
        look = {13, QFont::Medium, 0};
        break;
    case TextStyle::labelMedium:
        look = {12, QFont::Medium, 0.5};
        break;
    case TextStyle::labelSmall:
        look = {11, QFont::Medium, 0};
        break;
    }
    QFont font(fontFamily());
    // Pixels, not points, so the size does not follow the system's font DPI.
    font.setPixelSize(look.px);
    font.setWeight(look.weight);
    if (look.spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, look.spacing);
    return font;
}

namespace {

// The system's fixed-pitch face, or, where the system names one that is not
// installed (Wine names Courier New without having it, and the font mapper
// then picks a serif face), the first installed fixed-pitch family.
QString monospaceFamily() {
    static const QString family = [] {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // QFontInfo describes the face really matched, whereas the QFont only repeats the family
        // asked for.
        if (QFontInfo(system).fixedPitch())
            return system.family();
        const QStringList families = QFontDatabase::families();
        for (const QString& candidate : families) {
            // '@' marks the vertical-writing twins of East Asian faces on Windows.
            if (!candidate.startsWith(u'@') && !QFontDatabase::isPrivateFamily(candidate) &&
                QFontDatabase::isFixedPitch(candidate))
                return candidate;
        }
        // With no fixed-pitch family found, the system's name is still the answer.
        return system.family();
    }();
    return family;
}

} // namespace

QFont AppTheme::monospaceFont(int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamily(monospaceFamily());
    // If the family cannot be matched, the hint steers the font matching towards a typewriter
    // face.
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixelSize);
    return font;
}
