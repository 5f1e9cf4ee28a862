// The "system" theme mode follows the desktop's dark/light preference, read
// from the XDG Settings portal over a real dbus-daemon on a private bus (the
// portal played by this process on a connection of its own): at start, and
// live through the one theme switch when the desktop changes.

#include "support/fake_settings_portal.h"
#include "support/private_session_bus.h"

#include "core/preferences/preference_store.h"
#include "platform/portal_color_scheme.h"
#include "state/app_settings_notifier.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Version = FakeSettingsPortal::Version;

// Only an upper limit: qWaitFor() returns as soon as its condition holds, so the full ten seconds
// pass only when a test is failing.
constexpr int kAnswerWaitMs = 10000;

const char* nameOf(Brightness brightness) {
    return brightness == Brightness::dark ? "dark" : "light";
}

// Generated afresh from the scheme rather than read from the manager, so the expected colour does
// not depend on the object under test.
QColor surfaceOf(Brightness brightness) {
    return ColorScheme::generated(brightness).color(SchemeRole::surface);
}

class ThemeFollowsDesktopTest : public ::testing::Test {
protected:
    // One bus serves the whole suite, while portal, follower and theme are made anew for each
    // start. A failure to start is kept as text, and an empty text means that the bus is running.
    static void SetUpTestSuite() {
        s_root = new QTemporaryDir;
        s_bus = new PrivateSessionBus;
        s_startError = s_bus->start(PrivateSessionBus::InstalledServices::notActivated);
    }
    static void TearDownTestSuite() {
        delete s_bus;
        delete s_root;
    }

    void SetUp() override {
        // Without a bus the tests are skipped, not failed. TearDown() still runs after a skip and
        // finds only null pointers and an empty name.
        if (!s_startError.isEmpty())
            GTEST_SKIP() << "no private session bus: " << s_startError.toStdString();
    }

    // Users go before what they use: the theme was given a reference to the follower, and the
    // follower uses the connection closed at the end. It may be called repeatedly, since
    // everything is left null or empty; the table test relies on that.
    void TearDown() override {
        m_theme.reset();
        m_follower.reset();
        m_portal.reset();
        if (!m_clientName.isEmpty())
            QDBusConnection::disconnectFromBus(m_clientName);
        m_clientName.clear();
    }

    // Has to come before startTheme(), so that the follower's first question finds the portal on
    // the bus. A colorScheme of nullopt stands for a portal that lacks the setting.
    void startPortal(Version version, std::optional<quint32> colorScheme) {
        m_portal = std::make_unique<FakeSettingsPortal>(version, colorScheme);
        const QString error = m_portal->start(s_bus->address());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // The program's start: the follower and the theme made and applied at
    // once, then the portal's first answer through the event loop.
    ThemeManager& startTheme(bool desktopPaletteDark) {
        // Qt keeps D-Bus connections by name, and connecting under a name in use returns the
        // existing one. The counter gives every start a connection of its own.
        static int clients = 0;
        m_clientName = QStringLiteral("theme-client-%1").arg(++clients);
        m_follower = std::make_unique<PortalColorScheme>(QDBusConnection::connectToBus(s_bus->address(), m_clientName));
        // The palette answer is captured by value because the manager keeps the callback after
        // this function has returned.
        m_theme = std::make_unique<ThemeManager>(m_settings, *m_follower,
                                                 [desktopPaletteDark] { return desktopPaletteDark; });
        m_theme->applyToApplication();
        // Also awaited when no portal is on the bus, so a failed query has to count as an answer
        // too. It is EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_follower->hasAnswered(); }, kAnswerWaitMs))
            << "the portal's first answer never came";
        return *m_theme;
    }

    // The theme on the application is `brightness`'s, palette and style sheet.
    void expectOnApplication(Brightness brightness) {
        // Checks both halves of the look, since stock widgets draw from the palette and the rest
        // comes from the style sheet; one could change without the other.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), surfaceOf(brightness)) << nameOf(brightness);
        EXPECT_EQ(qApp->styleSheet(), AppTheme::build(brightness).styleSheet()) << nameOf(brightness);
    }

    static QTemporaryDir* s_root;
    static PrivateSessionBus* s_bus;
    static QString s_startError;

    // Declared so that destruction, which runs in reverse, takes the theme before the follower and
    // the settings it refers to, and the store before its directory.
    QTemporaryDir m_dir;
    PreferenceStore m_store{m_dir.filePath(QStringLiteral("preferences.json"))};
    AppSettingsNotifier m_settings{m_store, QStringLiteral("en")};
    std::unique_ptr<FakeSettingsPortal> m_portal;
    std::unique_ptr<PortalColorScheme> m_follower;
    std::unique_ptr<ThemeManager> m_theme;
    QString m_clientName;
};

QTemporaryDir* ThemeFollowsDesktopTest::s_root = nullptr;
PrivateSessionBus* ThemeFollowsDesktopTest::s_bus = nullptr;
QString ThemeFollowsDesktopTest::s_startError;

TEST_F(ThemeFollowsDesktopTest, AtStartTheAutoModeTakesThePortalsPreference) {
    struct Case {
        const char* what;
        ThemeMode mode;
        bool portalOnBus;
        Version version;
        std::optional<quint32> colorScheme;
        // What the desktop's palette says (today's answer where the portal has none).
        bool desktopPaletteDark;
        Brightness expected;
    };
    // In the portal's values 1 prefers dark, 2 prefers light and 0 has no preference. Where the
    // portal has a preference in auto mode, the palette says the opposite, so the row passes only
    // if the portal wins. In the last two rows portal and palette both contradict the chosen mode.
    // Rows without a portal never use their colorScheme value.
    const Case cases[] = {
        {"auto, the desktop prefers dark", ThemeMode::system, true, Version::current, 1, false, Brightness::dark},
        {"auto, the desktop prefers light", ThemeMode::system, true, Version::current, 2, true, Brightness::light},
        {"auto, no preference, dark palette", ThemeMode::system, true, Version::current, 0, true, Brightness::dark},
        {"auto, no preference, light palette", ThemeMode::system, true, Version::current, 0, false, Brightness::light},
        {"auto, no such setting", ThemeMode::system, true, Version::current, std::nullopt, true, Brightness::dark},
        {"auto, an older portal (Read, nested variant) prefers dark", ThemeMode::system, true, Version::readOnly, 1,
         false, Brightness::dark},
        {"auto, an older portal prefers light", ThemeMode::system, true, Version::readOnly, 2, true, Brightness::light},
        {"auto, no portal on the bus, dark palette", ThemeMode::system, false, Version::current, 2, true,
         Brightness::dark},
        {"auto, no portal on the bus, light palette", ThemeMode::system, false, Version::current, 1, false,
         Brightness::light},
        {"light chosen, the desktop prefers dark", ThemeMode::light, true, Version::current, 1, true,
         Brightness::light},
        {"dark chosen, the desktop prefers light", ThemeMode::dark, true, Version::current, 2, false, Brightness::dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No manager exists at this point, so the mode is what the next one finds at its start,
        // not a live switch.
        m_settings.setThemeMode(c.mode);
        if (c.portalOnBus)
            startPortal(c.version, c.colorScheme);
        ThemeManager& theme = startTheme(c.desktopPaletteDark);
        EXPECT_STREQ(nameOf(theme.brightness()), nameOf(c.expected));
        expectOnApplication(c.expected);
        // Called by hand so that the next row gets a new portal, follower and connection; a portal
        // left on the bus would answer for the rows meant to have none.
        TearDown();
    }
}

TEST_F(ThemeFollowsDesktopTest, ADesktopSwitchGoesOnLiveThroughTheOneThemeSwitch) {
    m_settings.setThemeMode(ThemeMode::system);
    // Portal and palette agree on dark, so the portal's first answer does not alter the look set
    // at the start.
    startPortal(Version::current, 1);
    ThemeManager& theme = startTheme(/*desktopPaletteDark=*/true);
    ASSERT_EQ(theme.brightness(), Brightness::dark);
    expectOnApplication(Brightness::dark);

    // The spies are attached after the start, so their counts cover only the changes made below.
    QSignalSpy before(&theme, &ThemeManager::aboutToChange);
    QSignalSpy changed(&theme, &ThemeManager::themeChanged);
    // Invalid until the slot runs, so the comparison with the dark surface also fails if the
    // announcement never comes.
    QColor windowAtAboutToChange;
    QObject::connect(&theme, &ThemeManager::aboutToChange, &theme,
                     [&] { windowAtAboutToChange = QApplication::palette().color(QPalette::Window); });

    // dark → light: one switch, announced while the dark look is still on.
    m_portal->changeColorScheme(2);
    // The change travels over the bus and arrives through the event loop, so it has to be awaited,
    // unlike a change of the settings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, kAnswerWaitMs));
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(windowAtAboutToChange, surfaceOf(Brightness::dark));
    EXPECT_EQ(theme.brightness(), Brightness::light);
    expectOnApplication(Brightness::light);

    // No preference any more: the desktop's palette answers again (dark here).
    m_portal->changeColorScheme(0);
    // The dark result can only come from the palette callback, which startTheme() was told to
    // answer with dark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, kAnswerWaitMs));
    EXPECT_EQ(theme.brightness(), Brightness::dark);
    expectOnApplication(Brightness::dark);

    // A chosen theme stays whatever the desktop prefers; back on auto, the
    // desktop's latest preference holds (light here, where the palette says dark).
    m_settings.setThemeMode(ThemeMode::light);
    m_settings.setThemeMode(ThemeMode::dark);
    ASSERT_EQ(changed.count(), 4);
    // While dark is chosen the theme emits nothing, so the follower's own signal is the only sign
    // that the desktop's changes have arrived. Without this wait the check for no switch could
    // pass too early.
    QSignalSpy desktopChanges(m_follower.get(), &DesktopColorScheme::preferenceChanged);
    // The last value was 0, so 2, 1, 2 are three real changes and three signals, ending on light.
    m_portal->changeColorScheme(2);
    m_portal->changeColorScheme(1);
    m_portal->changeColorScheme(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktopChanges.count() == 3; }, kAnswerWaitMs));
    EXPECT_EQ(changed.count(), 4) << "no switch while dark is chosen";
    EXPECT_EQ(theme.brightness(), Brightness::dark);
    m_settings.setThemeMode(ThemeMode::system);
    // Counted without waiting: the follower already holds the latest preference, so returning to
    // auto switches within the call.
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(theme.brightness(), Brightness::light);
    expectOnApplication(Brightness::light);
}

} // namespace
