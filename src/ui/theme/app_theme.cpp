#include "ui/theme/app_theme.h"

#include <QFontDatabase>

namespace {

QString hex(const QColor& color) {
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QString rgba(const QColor& color, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF() * opacity, 'f', 3));
}

} // namespace

AppTheme AppTheme::build(Brightness brightness) {
    ColorScheme scheme = ColorScheme::generated(brightness);
    AppColors colors = AppColors::fromScheme(scheme);
    return AppTheme(std::move(scheme), std::move(colors));
}

AppTheme AppTheme::lerp(const AppTheme& from, const AppTheme& to, double t) {
    return AppTheme(ColorScheme::lerp(from.m_scheme, to.m_scheme, t), AppColors::lerp(from.m_colors, to.m_colors, t));
}

QPalette AppTheme::palette() const {
    const auto c = [this](SchemeRole role) { return color(role); };
    QPalette p;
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
    set(QPalette::Light, c(SchemeRole::surfaceBright));
    set(QPalette::Midlight, c(SchemeRole::surfaceContainerHigh));
    set(QPalette::Mid, c(SchemeRole::outlineVariant));
    set(QPalette::Dark, c(SchemeRole::outline));
    set(QPalette::Shadow, c(SchemeRole::shadow));
    // Disabled content: the surface's text at 38 % opacity.
    QColor disabled = c(SchemeRole::onSurface);
    disabled.setAlphaF(0.38f);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

QString AppTheme::styleSheet() const {
    const auto c = [this](SchemeRole role) { return hex(color(role)); };
    QString s;
    // Menus, tooltips, dialogs, cards, dividers.
    s += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px; color: %3; }\n")
             .arg(c(SchemeRole::surfaceContainer), c(SchemeRole::outlineVariant), c(SchemeRole::onSurface));
    s += QStringLiteral("QMenu::item { padding: 6px 16px; border-radius: 4px; }\n"
                        "QMenu::item:selected { background: %1; }\n")
             .arg(c(SchemeRole::surfaceContainerHigh));
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                        "padding: 4px 8px; font-size: 12px; }\n")
             .arg(c(SchemeRole::surfaceContainerHigh), c(SchemeRole::onSurfaceVariant), c(SchemeRole::outlineVariant));
    s += QStringLiteral("QDialog { background: %1; }\n").arg(c(SchemeRole::surfaceContainer));
    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }\n")
             .arg(c(SchemeRole::surfaceContainer), c(SchemeRole::outlineVariant));
    s += QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; min-height: 1px; max-height: 1px; }\n")
             .arg(c(SchemeRole::outlineVariant));
    // Buttons: text buttons by default, filled for the main action.
    s += QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 6px; "
                        "padding: 6px 14px; font-size: 13px; font-weight: 500; }\n"
                        "QPushButton:hover { background: %2; }\n")
             .arg(c(SchemeRole::onSurfaceVariant), rgba(color(SchemeRole::onSurfaceVariant), 0.08));
    s += QStringLiteral("QPushButton[filled=\"true\"] { background: %1; color: %2; }\n"
                        "QPushButton[filled=\"true\"]:disabled { background: %3; color: %4; }\n")
             .arg(c(SchemeRole::primary), c(SchemeRole::onPrimary), rgba(color(SchemeRole::onSurface), 0.12),
                  rgba(color(SchemeRole::onSurface), 0.38));
    s += QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 6px; padding: 4px; }\n"
                        "QToolButton:hover { background: %1; }\n")
             .arg(rgba(color(SchemeRole::onSurfaceVariant), 0.08));
    // Chips.
    s += QStringLiteral("QAbstractButton[chip=\"true\"] { background: %1; border: 1px solid %2; border-radius: 6px; "
                        "color: %3; font-size: 12px; padding: 2px 8px; }\n"
                        "QAbstractButton[chip=\"true\"]:checked { background: %4; }\n")
             .arg(c(SchemeRole::surfaceContainerHigh), c(SchemeRole::outlineVariant), c(SchemeRole::onSurfaceVariant),
                  c(SchemeRole::secondaryContainer));
    // Outlined text fields (dialogs); the palette's own search field is borderless.
    s += QStringLiteral("QLineEdit[outlined=\"true\"] { background: transparent; border: 1px solid %1; "
                        "border-radius: 4px; padding: 8px 10px; font-size: 14px; color: %2; }\n"
                        "QLineEdit[outlined=\"true\"]:focus { border: 2px solid %3; padding: 7px 9px; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::primary));
    s += QStringLiteral("QLabel[fieldLabel=\"true\"] { color: %1; font-size: 12px; }\n").arg(c(SchemeRole::primary));
    // Scroll bars: thin and quiet.
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }\n"
                        "QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px; min-width: 24px; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(rgba(color(SchemeRole::onSurfaceVariant), 0.35));
    // The command palette.
    s += QStringLiteral("#commandPalette { background: %1; }\n").arg(c(SchemeRole::surface));
    s += QStringLiteral("#commandPalette QLineEdit#paletteSearchField { background: transparent; border: none; "
                        "font-size: 14px; color: %1; padding: 10px 4px; }\n")
             .arg(c(SchemeRole::onSurface));
    s += QStringLiteral("#commandPalette QListView { background: transparent; border: none; outline: none; }\n");
    s += QStringLiteral("#paletteSourceStrip { background: %1; }\n"
                        "#paletteSourceStrip[empty=\"true\"] { background: %2; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::errorContainer));
    s += QStringLiteral("#paletteChainTrail { background: %1; border-left: 2px solid %2; }\n")
             .arg(rgba(color(SchemeRole::primaryContainer), 0.35), c(SchemeRole::primary));
    s += QStringLiteral("#paletteResultPreview { background: %1; }\n"
                        "#paletteResultPreview[failed=\"true\"] { background: %2; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::errorContainer));
    s += QStringLiteral("#paletteResultPreview QPlainTextEdit { background: transparent; border: none; color: %1; }\n")
             .arg(c(SchemeRole::onSurface));
    // The full-window editor.
    s += QStringLiteral("#fullWindowScreen { background: %1; }\n"
                        "#editorAppBar { background: %2; border-bottom: 1px solid %3; }\n"
                        "#editorDivider { background: %3; }\n")
             .arg(c(SchemeRole::surface), c(SchemeRole::surfaceContainer), c(SchemeRole::outlineVariant));
    s += QStringLiteral("QLineEdit#navigatorSearch { background: transparent; border: 1px solid %1; border-radius: 8px; "
                        "padding: 5px 6px; font-size: 13px; color: %2; }\n"
                        "QLineEdit#navigatorSearch:focus { border: 2px solid %3; padding: 4px 5px; }\n")
             .arg(c(SchemeRole::outline), c(SchemeRole::onSurface), c(SchemeRole::primary));
    s += QStringLiteral("#navigatorList { background: transparent; border: none; outline: none; }\n");
    s += QStringLiteral("QPlainTextEdit#inputEditor { background: %1; border: 1px solid %2; border-radius: 8px; "
                        "padding: 6px; color: %3; }\n"
                        "QPlainTextEdit#inputEditor:focus { border: 2px solid %4; padding: 5px; }\n")
             .arg(c(SchemeRole::surfaceContainerHighest), c(SchemeRole::outlineVariant), c(SchemeRole::onSurface),
                  c(SchemeRole::primary));
    s += QStringLiteral("#outputBox { background: %1; border: 1px solid %2; border-radius: 8px; }\n"
                        "#outputBox[failed=\"true\"] { background: %3; border-color: %3; }\n"
                        "#outputBox QPlainTextEdit { background: transparent; border: none; padding: 6px; color: %4; }\n"
                        "#outputBox QStackedWidget, #outputBox QLabel { background: transparent; }\n")
             .arg(c(SchemeRole::surfaceContainerLow), c(SchemeRole::outlineVariant), c(SchemeRole::errorContainer),
                  c(SchemeRole::onSurface));
    s += QStringLiteral("QLabel[muted=\"true\"] { color: %1; }\n").arg(c(SchemeRole::onSurfaceVariant));
    s += QStringLiteral("QLabel[accent=\"true\"] { color: %1; }\n").arg(c(SchemeRole::primary));
    s += QStringLiteral("QLabel[onError=\"true\"] { color: %1; }\n").arg(c(SchemeRole::onErrorContainer));
    return s;
}

QString AppTheme::fontFamily() {
    static const bool hasInter = QFontDatabase::families().contains(QStringLiteral("Inter"));
    return hasInter ? QStringLiteral("Inter") : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont AppTheme::font(TextStyle style) {
    struct Look {
        int px;
        QFont::Weight weight;
        double spacing;
    };
    Look look{13, QFont::Normal, 0};
    switch (style) {
    case TextStyle::titleMedium: look = {16, QFont::DemiBold, 0}; break;
    case TextStyle::titleSmall: look = {14, QFont::DemiBold, 0}; break;
    case TextStyle::bodyLarge: look = {14, QFont::Normal, 0}; break;
    case TextStyle::bodyMedium: look = {13, QFont::Normal, 0}; break;
    case TextStyle::bodySmall: look = {12, QFont::Normal, 0}; break;
    case TextStyle::labelLarge: look = {13, QFont::Medium, 0}; break;
    case TextStyle::labelMedium: look = {12, QFont::Medium, 0.5}; break;
    case TextStyle::labelSmall: look = {11, QFont::Medium, 0}; break;
    }
    QFont font(fontFamily());
    font.setPixelSize(look.px);
    font.setWeight(look.weight);
    if (look.spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, look.spacing);
    return font;
}

QFont AppTheme::monospaceFont(int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}
