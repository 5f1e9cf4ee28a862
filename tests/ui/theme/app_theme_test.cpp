// The two themes: every text role readable on its background, the semantic
// colours as their table gives them, and a switch between the modes.

#include "ui/theme/app_theme.h"
#include "ui/theme/theme_manager.h"

#include "core/preferences/preference_store.h"
#include "state/app_settings_notifier.h"

#include <QApplication>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// WCAG relative luminance and contrast ratio.
double luminance(const QColor& color) {
    // Undoes the sRGB gamma of one channel, because the weights below only hold for linear light.
    // Very dark values use the straight segment and the rest the power curve: 1.0 stays 1.0, while
    // 0.5 becomes about 0.214.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part here, so a
    // translucent colour has to be flattened with over() before it is measured.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// A translucent colour as it shows over an opaque one.
QColor over(const QColor& top, const QColor& bottom) {
    // Only the top colour's alpha counts: the bottom is taken as opaque, and the result is opaque
    // too. With alpha 0.1 each channel is a tenth of the top plus nine tenths of the bottom.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Flattens the text onto the background first, so translucent text is measured as it is seen. The
// background itself must already be opaque, which is why callers pass translucent containers
// through over().
double contrast(const QColor& text, const QColor& background) {
    const double a = luminance(over(text, background));
    const double b = luminance(background);
    // Putting the lighter colour on top makes the ratio at least 1, whichever of the two is the
    // text. Black on white gives 1.05 / 0.05 = 21, the largest possible value.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct RolePair {
    const char* name;
    SchemeRole text;
    SchemeRole background;
};

// One row for each text role on a background it is drawn on. A role used on several backgrounds
// needs a row for each, as onSurfaceVariant has, since passing on one surface tone says nothing
// about the next. The name only labels a failure.
const RolePair kSchemePairs[] = {
    {"onPrimary/primary", SchemeRole::onPrimary, SchemeRole::primary},
    {"onPrimaryContainer/primaryContainer", SchemeRole::onPrimaryContainer, SchemeRole::primaryContainer},
    {"onSecondaryContainer/secondaryContainer", SchemeRole::onSecondaryContainer, SchemeRole::secondaryContainer},
    {"onTertiaryContainer/tertiaryContainer", SchemeRole::onTertiaryContainer, SchemeRole::tertiaryContainer},
    {"onError/error", SchemeRole::onError, SchemeRole::error},
    {"onErrorContainer/errorContainer", SchemeRole::onErrorContainer, SchemeRole::errorContainer},
    {"onSurface/surface", SchemeRole::onSurface, SchemeRole::surface},
    {"onSurfaceVariant/surface", SchemeRole::onSurfaceVariant, SchemeRole::surface},
    {"onSurfaceVariant/surfaceContainerLow", SchemeRole::onSurfaceVariant, SchemeRole::surfaceContainerLow},
    {"onSurfaceVariant/surfaceContainer", SchemeRole::onSurfaceVariant, SchemeRole::surfaceContainer},
    {"onSurfaceVariant/surfaceContainerHigh", SchemeRole::onSurfaceVariant, SchemeRole::surfaceContainerHigh},
    {"onSurface/surfaceContainerHighest", SchemeRole::onSurface, SchemeRole::surfaceContainerHighest},
    {"primary/surface (accent text)", SchemeRole::primary, SchemeRole::surface},
    {"primary/surfaceContainerLow (accent text)", SchemeRole::primary, SchemeRole::surfaceContainerLow},
    {"inverseOnSurface/inverseSurface", SchemeRole::inverseOnSurface, SchemeRole::inverseSurface},
};

class ThemeContrast : public ::testing::TestWithParam<Brightness> {};

// 4.5 is the WCAG AA minimum for body text. The checks are EXPECT rather than ASSERT, so one run
// reports every failing pair instead of stopping at the first.
TEST_P(ThemeContrast, EveryTextRoleIsReadableOnItsBackground) {
    const AppTheme theme = AppTheme::build(GetParam());
    for (const RolePair& pair : kSchemePairs)
        EXPECT_GE(contrast(theme.color(pair.text), theme.color(pair.background)), 4.5) << pair.name;

    // What stock widgets draw with.
    const QPalette palette = theme.palette();
    // These go through the palette instead of the scheme, so they also catch a role mapped to the
    // wrong palette entry. Only the Active group is measured.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> palettePairs[] = {
        {QPalette::Text, QPalette::Base},
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::Link, QPalette::Base},
    };
    for (const auto& [text, background] : palettePairs)
        EXPECT_GE(contrast(palette.color(QPalette::Active, text), palette.color(QPalette::Active, background)), 4.5)
            << "palette roles " << int(text) << " on " << int(background);

    // Warning and success panels sit on the surface (their containers are translucent in the dark theme).
    const AppColors& colors = theme.appColors();
    // The opaque backdrop for the four checks below; without it the contrast of a translucent
    // container would be computed from its raw colour, as if it were solid.
    const QColor surface = theme.color(SchemeRole::surface);
    EXPECT_GE(contrast(colors.onWarningContainer, over(colors.warningContainer, surface)), 4.5);
    EXPECT_GE(contrast(colors.onSuccessContainer, over(colors.successContainer, surface)), 4.5);
    EXPECT_GE(contrast(colors.warning, over(colors.warningSurface, surface)), 4.5);
    // 3.0 is the WCAG minimum for large text and graphical elements.
    EXPECT_GE(contrast(colors.success, over(colors.successSurface, surface)), 3.0) << "an accent, not body text";
}

// The lambda supplies the last part of each test name, so a failure reads "light" or "dark"
// instead of an index. GoogleTest needs these names to be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(BothThemes, ThemeContrast, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "light" : "dark"; });

// The textbook HSL conversion, written out independently of QColor.
QColor fromHsl(double alpha, double hue, double s, double l) {
    // Hue is in degrees from 0 up to 360, the other arguments from 0 to 1. Chroma c is the gap
    // between the largest and smallest channel, widest at l = 0.5. For hue 45, s 0.8, l 0.5: c =
    // 0.8, h = 0.75, x = 0.6 and m = 0.1, giving red 0.9, green 0.7, blue 0.1.
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double h = hue / 60.0;
    // The middle channel: it climbs from 0 to c across one 60 degree sector and falls back across
    // the next, so neighbouring sectors meet without a jump.
    const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    // The sector decides which channel gets c, x and 0. Hue 45 lies in the first, so red leads and
    // green is x; hue 160 gives h = 2.67, so green leads and blue is x.
    if (h < 1)
        std::tie(r, g, b) = std::tuple(c, x, 0.0);
    else if (h < 2)
        std::tie(r, g, b) = std::tuple(x, c, 0.0);
    else if (h < 3)
        std::tie(r, g, b) = std::tuple(0.0, c, x);
    else if (h < 4)
        std::tie(r, g, b) = std::tuple(0.0, x, c);
    else if (h < 5)
        std::tie(r, g, b) = std::tuple(x, 0.0, c);
    else
        std::tie(r, g, b) = std::tuple(c, 0.0, x);
    // Shifts all three channels equally, so that the mean of the largest and the smallest is l.
    const double m = l - c / 2;
    return QColor(int(std::lround((r + m) * 255)), int(std::lround((g + m) * 255)), int(std::lround((b + m) * 255)),
                  int(std::lround(alpha * 255)));
}

// Allows one step out of 255 per channel, because two correct conversions can round differently:
// 0.9 * 255 is 229.5, which may end up as 229 or 230.
void expectNear(const QColor& actual, const QColor& expected, const char* field) {
    EXPECT_LE(std::abs(actual.red() - expected.red()), 1) << field;
    EXPECT_LE(std::abs(actual.green() - expected.green()), 1) << field;
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), 1) << field;
    EXPECT_LE(std::abs(actual.alpha() - expected.alpha()), 1) << field;
}

TEST(AppColorsTable, MatchesTheHslTableInBothThemes) {
    // The pointer to member lets one loop read every colour. The four numbers are alpha, hue,
    // saturation and lightness, in the order fromHsl() takes them.
    struct Row {
        const char* field;
        QColor AppColors::*member;
        std::array<double, 4> light; // alpha < 0: the scheme's surface
        std::array<double, 4> dark;
    };
    // In a row starting with -1 the other three numbers are never read. A new colour in the table
    // needs a row here to be checked.
    const Row rows[] = {
        {"warning", &AppColors::warning, {1, 45, 0.9, 0.28}, {1, 45, 0.8, 0.5}},
        {"warningSurface", &AppColors::warningSurface, {-1, 0, 0, 0}, {1, 45, 0.3, 0.1}},
        {"warningContainer", &AppColors::warningContainer, {1, 45, 0.8, 0.92}, {0.1, 45, 0.8, 0.5}},
        {"onWarningContainer", &AppColors::onWarningContainer, {1, 45, 0.85, 0.22}, {1, 45, 0.75, 0.65}},
        {"success", &AppColors::success, {1, 160, 0.7, 0.35}, {1, 160, 0.7, 0.52}},
        {"successSurface", &AppColors::successSurface, {-1, 0, 0, 0}, {1, 160, 0.3, 0.08}},
        {"successContainer", &AppColors::successContainer, {1, 160, 0.6, 0.92}, {0.1, 160, 0.7, 0.52}},
        {"onSuccessContainer", &AppColors::onSuccessContainer, {1, 160, 0.7, 0.22}, {1, 160, 0.65, 0.7}},
    };
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ColorScheme scheme = ColorScheme::generated(brightness);
        const AppColors colors = AppColors::fromScheme(scheme);
        // Ties the theme to the table: the rows below check the colours made straight from the
        // scheme, and this equality extends the result to the built theme.
        EXPECT_EQ(AppTheme::build(brightness).appColors(), colors);
        for (const Row& row : rows) {
            const auto& v = brightness == Brightness::light ? row.light : row.dark;
            const QColor expected = v[0] < 0 ? scheme.color(SchemeRole::surface) : fromHsl(v[0], v[1], v[2], v[3]);
            expectNear(colors.*(row.member), expected, row.field);
        }
    }
}

TEST(GeneratedSchemes, AreTheExpressiveSchemesOfTheSeed) {
    // The expressive variant turns this raspberry seed's primary blue in the light scheme.
    EXPECT_EQ(ColorScheme::generated(Brightness::light).color(SchemeRole::primary), QColor(0x1e, 0x63, 0x92));
    const ColorScheme light = ColorScheme::generated(Brightness::light);
    const ColorScheme dark = ColorScheme::generated(Brightness::dark);
    // Loose bounds that keep the two surfaces at opposite ends. Above 0.8, black text would reach
    // at least 0.85 / 0.05 = 17; below 0.05, white text would exceed 1.05 / 0.10 = 10.5.
    EXPECT_GT(luminance(light.color(SchemeRole::surface)), 0.8);
    EXPECT_LT(luminance(dark.color(SchemeRole::surface)), 0.05);
}

class ThemeManagerTest : public ::testing::Test {
protected:
    // The order of these members matters: the store's path lies in the directory and the settings
    // use the store, so each is built after what it needs and destroyed before it. Every test gets
    // a new fixture and so an empty directory.
    QTemporaryDir dir;
    PreferenceStore store{dir.filePath(QStringLiteral("preferences.json"))};
    AppSettingsNotifier settings{store, QStringLiteral("en")};
};

TEST_F(ThemeManagerTest, FollowsTheStoredModeAndTheSystemForSystemMode) {
    bool systemDark = true;
    // No mode has been set yet, so the first expectation also relies on system being the default.
    // The callback captures by reference, which lets the test flip the desktop later.
    ThemeManager manager(settings, [&] { return systemDark; });
    EXPECT_EQ(manager.brightness(), Brightness::dark) << "system mode with a dark desktop";
    EXPECT_EQ(manager.current(), manager.dark());
    settings.setThemeMode(ThemeMode::light);
    EXPECT_EQ(manager.brightness(), Brightness::light);
    // resolve() answers for the mode it is given, not the stored one, which is light by now. The
    // flip below shows that the system callback is asked anew each time.
    EXPECT_EQ(manager.resolve(ThemeMode::system), Brightness::dark);
    systemDark = false;
    EXPECT_EQ(manager.resolve(ThemeMode::system), Brightness::light);
}

TEST_F(ThemeManagerTest, SwitchingAnnouncesFirstAndChangesInOneStep) {
    // Stored before the manager exists, so the manager starts out light and the later change to
    // dark is a real switch.
    settings.setThemeMode(ThemeMode::light);
    ThemeManager manager(settings, [] { return false; });
    QSignalSpy before(&manager, &ThemeManager::aboutToChange);
    QList<AppTheme> seen;
    // Starts as the opposite of the expected value, so the check fails if the slot never runs.
    Brightness atAboutToChange = Brightness::dark;
    QObject::connect(&manager, &ThemeManager::aboutToChange, [&] { atAboutToChange = manager.brightness(); });
    QObject::connect(&manager, &ThemeManager::themeChanged, [&] { seen.append(manager.current()); });

    // The checks follow with no event loop in between, so both signals have to be emitted within
    // this call.
    settings.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(atAboutToChange, Brightness::light) << "announced while the old theme is current";
    EXPECT_EQ(manager.brightness(), Brightness::dark);
    // ASSERT, because front() must not be called on an empty list.
    ASSERT_EQ(seen.size(), 1) << "one change, no steps in between";
    EXPECT_EQ(seen.front(), manager.dark());
    // Runs the event loop 50 ms past the cross-fade time, so a further themeChanged from a timer
    // would be caught as a second entry.
    QTest::qWait(ThemeManager::kCrossFadeMs + 50);
    EXPECT_EQ(seen.size(), 1);

    settings.setThemeMode(ThemeMode::light);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.back(), manager.light());
}

TEST(AppThemeStyle, StyleLayerUsesTheRolesOfItsTheme) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const AppTheme theme = AppTheme::build(brightness);
        const QString sheet = theme.styleSheet();
        // name() gives the "#rrggbb" form, so the sheet has to write its colours that way to
        // match.
        EXPECT_TRUE(sheet.contains(theme.color(SchemeRole::surfaceContainer).name())) << "menus and dialogs";
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-radius: 8px")));
        // One sheet for every window: the preferences window's rules and the text tones are in it.
        EXPECT_TRUE(sheet.contains(QStringLiteral("#preferencesSidebar")));
        // Compares the rule as literal text: reordering the selectors or changing the spacing in
        // the sheet fails here even if the look is the same.
        EXPECT_TRUE(sheet.contains(QStringLiteral("QLabel[tone=\"secondary\"], QAbstractButton[tone=\"secondary\"], "
                                                  "QPlainTextEdit[tone=\"secondary\"] { color: %1; }")
                                       .arg(theme.color(SchemeRole::onSurfaceVariant).name())));
        EXPECT_TRUE(sheet.contains(QStringLiteral("QLabel[tone=\"error\"], QAbstractButton[tone=\"error\"], "
                                                  "QPlainTextEdit[tone=\"error\"] { color: %1; }")
                                       .arg(theme.color(SchemeRole::error).name())));
        EXPECT_EQ(AppTheme::font(TextStyle::titleMedium).pixelSize(), 16);
        EXPECT_EQ(AppTheme::font(TextStyle::titleMedium).weight(), QFont::DemiBold);
        EXPECT_EQ(AppTheme::font(TextStyle::labelSmall).pixelSize(), 11);
    }
}

} // namespace

// Code, commands and previews are set in a fixed-pitch face, also where the
// system's own choice is not installed.
TEST(AppThemeFonts, MonospaceFontIsFixedPitchAtTheAskedSize) {
    for (const int pixelSize : {11, 12, 13}) {
        const QFont font = AppTheme::monospaceFont(pixelSize);
        // QFontInfo describes the font really matched on this machine, whereas QFont only repeats
        // what was requested. The pitch is therefore checked on the former, and the size on the
        // request.
        EXPECT_TRUE(QFontInfo(font).fixedPitch()) << font.family().toStdString();
        EXPECT_EQ(font.pixelSize(), pixelSize);
    }
}
