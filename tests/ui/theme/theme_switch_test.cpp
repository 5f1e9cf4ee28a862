// A theme switch reaches the application once, and the widgets follow it
// through their palette alone: toned texts from the one style sheet, cached
// icons redrawn on QEvent::PaletteChange.

#include "ui/palette/palette_header_strip.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_manager.h"
#include "ui/theme/theme_role_color.h"
#include "ui/ui_test_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Counts the palette events one widget receives.
class PaletteEventCounter final : public QObject {
public:
    explicit PaletteEventCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paletteChanges = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            ++paletteChanges;
        return QObject::eventFilter(watched, event);
    }
};

// The colour of the most opaque pixel of an icon: the ink it was drawn with.
QColor inkOf(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best.alpha())
                best = pixel;
        }
    return best;
}

void expectSameInk(const QColor& actual, const QColor& expected, const char* what) {
    ASSERT_GT(actual.alpha(), 128) << what << ": nothing drawn";
    EXPECT_LE(std::abs(actual.red() - expected.red()), 3) << what;
    EXPECT_LE(std::abs(actual.green() - expected.green()), 3) << what;
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), 3) << what;
}

QColor schemeColor(Brightness brightness, SchemeRole role) {
    return ColorScheme::generated(brightness).color(role);
}

class ThemeSwitchTest : public UiTestFixture {};

TEST_F(ThemeSwitchTest, ASwitchReachesTheApplicationOnceAfterAboutToChange) {
    useTheme(ThemeMode::light);
    QWidget probe; // a window on screen: the application's palette reaches it through its window
    probe.show();
    PaletteEventCounter counter(&probe);
    QSignalSpy before(&theme(), &ThemeManager::aboutToChange);
    QSignalSpy changed(&theme(), &ThemeManager::themeChanged);
    QColor windowAtAboutToChange;
    QObject::connect(&theme(), &ThemeManager::aboutToChange, &probe,
                     [&] { windowAtAboutToChange = QApplication::palette().color(QPalette::Window); });

    state().appSettings().setThemeMode(ThemeMode::dark);
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(windowAtAboutToChange, schemeColor(Brightness::light, SchemeRole::surface))
        << "windows take their picture while the old look is still on";
    EXPECT_EQ(counter.paletteChanges, 1) << "one palette change per widget, not one per step of a fade";
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), schemeColor(Brightness::dark, SchemeRole::surface));
    EXPECT_EQ(qApp->styleSheet(), theme().dark().styleSheet());

    // Nothing trickles in afterwards: the window's picture covers the change, not a fade of the colours.
    QTest::qWait(ThemeManager::kCrossFadeMs + 100);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(counter.paletteChanges, 1);

    // Storing the mode that is already on changes nothing.
    state().appSettings().setThemeMode(ThemeMode::dark);
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(counter.paletteChanges, 1);
}

TEST_F(ThemeSwitchTest, TonedTextTakesItsColourFromTheOneSheetInBothThemes) {
    struct Row {
        TextTone tone;
        SchemeRole role;
    };
    const Row rows[] = {
        {TextTone::secondary, SchemeRole::onSurfaceVariant},
        {TextTone::accent, SchemeRole::primary},
        {TextTone::error, SchemeRole::error},
        {TextTone::onError, SchemeRole::onErrorContainer},
        {TextTone::normal, SchemeRole::onSurface},
    };
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Some text"), &window);
    window.show();
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        useTheme(brightness == Brightness::dark ? ThemeMode::dark : ThemeMode::light);
        for (const Row& row : rows) {
            setTextTone(label, row.tone);
            EXPECT_EQ(textTone(label), row.tone);
            label->ensurePolished();
            EXPECT_EQ(label->palette().color(QPalette::WindowText), schemeColor(brightness, row.role))
                << "tone " << int(row.tone) << (brightness == Brightness::dark ? " dark" : " light");
        }
    }
    // A toned text follows a switch by itself.
    setTextTone(label, TextTone::error);
    useTheme(ThemeMode::light);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), schemeColor(Brightness::light, SchemeRole::error));
}

TEST_F(ThemeSwitchTest, ACachedIconIsRedrawnWithTheNewPaletteOnPaletteChange) {
    useTheme(ThemeMode::light);
    PaletteHeaderStrip strip;
    PaletteEventCounter counter(&strip);
    const QColor lightInk = schemeColor(Brightness::light, SchemeRole::onSurfaceVariant);
    const QColor darkInk = schemeColor(Brightness::dark, SchemeRole::onSurfaceVariant);
    ASSERT_NE(lightInk.rgb(), darkInk.rgb());
    expectSameInk(inkOf(strip.expandButton()->icon()), lightInk, "drawn for the light palette");

    // A palette of its own: the widget hears QEvent::PaletteChange and draws its icon again.
    strip.setPalette(AppTheme::build(Brightness::dark).palette());
    EXPECT_GE(counter.paletteChanges, 1);
    expectSameInk(inkOf(strip.expandButton()->icon()), darkInk, "after its palette changed");
    strip.setPalette(QPalette());
    expectSameInk(inkOf(strip.expandButton()->icon()), lightInk, "back on the application's palette");

    // The application's switch reaches it the same way, with no theme object in hand.
    useTheme(ThemeMode::dark);
    expectSameInk(inkOf(strip.expandButton()->icon()), darkInk, "after the application switched");
}

TEST(PaletteBrightness, TellsTheSchemeEvenWhenTheBackgroundIsClear) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        QPalette palette = AppTheme::build(brightness).palette();
        EXPECT_EQ(paletteBrightness(palette), brightness);
        EXPECT_EQ(themeRoleColor(palette, SchemeRole::tertiary), schemeColor(brightness, SchemeRole::tertiary));
        EXPECT_EQ(themeAppColors(palette), AppColors::fromScheme(ColorScheme::generated(brightness)));
        // "background: transparent" in a style rule leaves these behind.
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::Base, Qt::transparent);
        EXPECT_EQ(paletteBrightness(palette), brightness) << "told by the text colour";
    }
}

} // namespace
