// The desktop's colour scheme through the XDG Settings portal, over a real
// dbus-daemon on a private bus. The portal is played by this process on a
// connection of its own; the follower reads it through another, as the
// program reads the real one.

#include "support/fake_settings_portal.h"
#include "support/private_session_bus.h"

#include "platform/portal_color_scheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Preference = DesktopColorScheme::Preference;
using Version = FakeSettingsPortal::Version;

// Generous: a wait that ends as soon as the bus has answered.
constexpr int kAnswerWaitMs = 10000;

// Turns a preference into a word so that a failed comparison prints readably. Callers wrap one
// side in std::string, as two const char* would be compared by address. A value outside the enum
// also ends up as "none".
const char* nameOf(Preference preference) {
    switch (preference) {
    case Preference::dark:
        return "dark";
    case Preference::light:
        return "light";
    case Preference::none:
        break;
    }
    return "none";
}

// Runs a fake portal and a follower against one bus that the whole suite shares. A test calls
// startPortal() and then follow(), or leaves the portal out or starts it later to see how the
// follower copes. Tests that loop over several setups call TearDown() themselves after each pass.
class PortalColorSchemeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = new QTemporaryDir;
        s_bus = new PrivateSessionBus;
        // The error is kept instead of asserted, so that SetUp() can skip the tests on a machine
        // where the bus cannot start.
        s_startError = s_bus->start(PrivateSessionBus::InstalledServices::notActivated);
    }
    static void TearDownTestSuite() {
        delete s_bus;
        delete s_root;
    }

    void SetUp() override {
        if (!s_startError.isEmpty())
            GTEST_SKIP() << "no private session bus: " << s_startError.toStdString();
    }

    // Has to bear being called twice, since the looping tests call it and the framework calls it
    // again at the end. The follower goes before the portal, so it does not see the portal leave,
    // and its connection is dropped last because the follower uses it.
    void TearDown() override {
        m_follower.reset();
        m_portal.reset();
        // Qt keeps a named connection in a global registry until it is released by name, so
        // destroying the follower alone would leave it open.
        if (!m_clientName.isEmpty())
            QDBusConnection::disconnectFromBus(m_clientName);
    }

    // With std::nullopt as colorScheme the portal runs but does not have the setting. The portal
    // must be started after the bus, whose address it needs.
    void startPortal(Version version, std::optional<quint32> colorScheme) {
        m_portal = std::make_unique<FakeSettingsPortal>(version, colorScheme);
        const QString error = m_portal->start(s_bus->address());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // The follower on a client connection of its own, once its first read came back.
    PortalColorScheme& follow() {
        // The counter is static because connectToBus returns the existing connection when a name
        // is already in use. New names, portal-client-1, portal-client-2 and so on, keep the
        // followers of different tests and passes apart.
        static int clients = 0;
        m_clientName = QStringLiteral("portal-client-%1").arg(++clients);
        m_follower = std::make_unique<PortalColorScheme>(QDBusConnection::connectToBus(s_bus->address(), m_clientName));
        // qWaitFor runs the event loop while it waits, and without that the reply would not be
        // delivered. It is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_follower->hasAnswered(); }, kAnswerWaitMs))
            << "the first read never came back";
        return *m_follower;
    }

    // Waits for the next change the follower announces.
    static bool waitForChange(QSignalSpy& spy, int count) {
        // The count is the total since the spy was made, not the number of further changes, so
        // successive calls pass 1, 2, 3. It returns at once if that many have already arrived.
        return QTest::qWaitFor([&] { return spy.count() >= count; }, kAnswerWaitMs);
    }

    static QTemporaryDir* s_root;
    static PrivateSessionBus* s_bus;
    static QString s_startError;

    std::unique_ptr<FakeSettingsPortal> m_portal;
    std::unique_ptr<PortalColorScheme> m_follower;
    // Empty until follow() runs, which tells TearDown() that there is no connection to release.
    QString m_clientName;
};

QTemporaryDir* PortalColorSchemeTest::s_root = nullptr;
PrivateSessionBus* PortalColorSchemeTest::s_bus = nullptr;
QString PortalColorSchemeTest::s_startError;

TEST_F(PortalColorSchemeTest, TheFirstReadGivesThePreferenceOrNoneWithoutWaiting) {
    struct Case {
        const char* what;
        bool portalOnBus;
        Version version;
        std::optional<quint32> colorScheme;
        Preference expected;
        // The two counts show which calls the follower made. A current portal gets one ReadOne and
        // no Read, even when the setting is missing; an older one gets a ReadOne first and then
        // one Read as the fallback.
        int readOneCalls;
        int readCalls;
    };
    const Case cases[] = {
        {"prefers dark", true, Version::current, 1, Preference::dark, 1, 0},
        {"prefers light", true, Version::current, 2, Preference::light, 1, 0},
        {"no preference", true, Version::current, 0, Preference::none, 1, 0},
        {"a value the interface does not define", true, Version::current, 7, Preference::none, 1, 0},
        {"no such setting", true, Version::current, std::nullopt, Preference::none, 1, 0},
        {"an older portal: Read, dark in a nested variant", true, Version::readOnly, 1, Preference::dark, 1, 1},
        {"an older portal: Read, light in a nested variant", true, Version::readOnly, 2, Preference::light, 1, 1},
        {"an older portal: Read, no preference", true, Version::readOnly, 0, Preference::none, 1, 1},
        {"nothing owns the portal's name", false, Version::current, 1, Preference::none, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.portalOnBus)
            startPortal(c.version, c.colorScheme);
        PortalColorScheme& follower = follow();
        // The constructor only sent the read: the answer comes through the event loop.
        EXPECT_EQ(nameOf(follower.preference()), std::string(nameOf(c.expected)));
        // The case without a portal leaves m_portal null, so it has no counters to compare.
        if (m_portal) {
            EXPECT_EQ(m_portal->readOneCalls(), c.readOneCalls);
            EXPECT_EQ(m_portal->readCalls(), c.readCalls);
        }
        // Clears the bus for the next case. The last case needs the portal's name to have no
        // owner, which would not hold if the portal before it were still running.
        TearDown();
    }
}

TEST_F(PortalColorSchemeTest, TheConstructorReturnsBeforeThePortalAnswers) {
    startPortal(Version::current, 1);
    // Built directly, because follow() would wait for the answer and hide the state this test
    // looks at.
    PortalColorScheme follower(QDBusConnection::connectToBus(s_bus->address(), QStringLiteral("early-client")));
    // Nothing has been delivered yet: the answer waits for the event loop.
    EXPECT_FALSE(follower.hasAnswered());
    EXPECT_EQ(follower.preference(), Preference::none);
    // Connected before the event loop runs, so the spy also catches the announcement made by the
    // first read. That read moves the preference from none to dark, hence exactly one signal.
    QSignalSpy changed(&follower, &DesktopColorScheme::preferenceChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower.hasAnswered(); }, kAnswerWaitMs));
    EXPECT_EQ(follower.preference(), Preference::dark);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Preference>(), Preference::dark);
    // TearDown() only releases the name stored in m_clientName, so this one is released here.
    QDBusConnection::disconnectFromBus(QStringLiteral("early-client"));
}

TEST_F(PortalColorSchemeTest, SettingChangedSwitchesLiveAndOtherSettingsAreIgnored) {
    for (const Version version : {Version::current, Version::readOnly}) {
        SCOPED_TRACE(version == Version::current ? "ReadOne portal" : "Read-only portal");
        // Starts at dark, so that the later steps to 2, 1 and 0 each differ from the value before
        // and each cause an announcement.
        startPortal(version, 1);
        PortalColorScheme& follower = follow();
        ASSERT_EQ(follower.preference(), Preference::dark);
        // Made after the first read has come back, so the initial step to dark is not among the
        // three changes counted below.
        QSignalSpy changed(&follower, &DesktopColorScheme::preferenceChanged);

        // Other settings, and the same key in another namespace, change nothing (read
        // as this key they would say "no preference" first); the bus delivers one
        // sender's signals in order, so the real change comes after them.
        m_portal->announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                           QVariant::fromValue(quint32(0)));
        m_portal->announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                           QVariant::fromValue(quint32(0)));
        m_portal->changeColorScheme(2);
        ASSERT_TRUE(waitForChange(changed, 1));
        EXPECT_EQ(follower.preference(), Preference::light);

        m_portal->changeColorScheme(1);
        ASSERT_TRUE(waitForChange(changed, 2));
        EXPECT_EQ(follower.preference(), Preference::dark);

        m_portal->changeColorScheme(0);
        ASSERT_TRUE(waitForChange(changed, 3));
        EXPECT_EQ(follower.preference(), Preference::none);

        ASSERT_EQ(changed.count(), 3) << "one announcement per change, none for the other settings";
        EXPECT_EQ(changed.at(0).at(0).value<Preference>(), Preference::light);
        EXPECT_EQ(changed.at(1).at(0).value<Preference>(), Preference::dark);
        EXPECT_EQ(changed.at(2).at(0).value<Preference>(), Preference::none);
        // The next pass starts another portal on the same bus, so this one has to give up its name
        // first.
        TearDown();
    }
}

TEST_F(PortalColorSchemeTest, APortalThatStartsLaterIsFollowedFromItsFirstChange) {
    // follow() succeeds with no portal on the bus, as a failed read counts as an answer too. The
    // follower must already be listening for changes at this point, before the name has an owner.
    PortalColorScheme& follower = follow();
    ASSERT_EQ(follower.preference(), Preference::none);
    QSignalSpy changed(&follower, &DesktopColorScheme::preferenceChanged);
    // Starting at 0 agrees with the preference already held, so the change waited for is the step
    // to 1.
    startPortal(Version::current, 0);
    m_portal->changeColorScheme(1);
    ASSERT_TRUE(waitForChange(changed, 1));
    EXPECT_EQ(follower.preference(), Preference::dark);
}

TEST(PortalColorSchemeValue, TellsTheMeaningOfAValueHoweverDeepItIsWrapped) {
    // Depth 0 returns the value as it is; depth 2 gives a D-Bus variant holding a D-Bus variant
    // holding the value.
    const auto wrapped = [](QVariant value, int depth) {
        for (int i = 0; i < depth; ++i)
            value = QVariant::fromValue(QDBusVariant(value));
        return value;
    };
    struct Case {
        QVariant value;
        Preference expected;
    };
    // The type counts as well as the number: a signed 1 means dark like an unsigned one, but the
    // string "1" and true mean none, although QVariant could convert both to 1.
    const Case cases[] = {
        {QVariant::fromValue(quint32(0)), Preference::none},
        {QVariant::fromValue(quint32(1)), Preference::dark},
        {QVariant::fromValue(quint32(2)), Preference::light},
        {QVariant::fromValue(quint32(3)), Preference::none},
        {QVariant::fromValue(qint32(1)), Preference::dark},
        {QVariant::fromValue(qint32(-1)), Preference::none},
        {QVariant::fromValue(QStringLiteral("1")), Preference::none},
        {QVariant::fromValue(true), Preference::none},
        {QVariant(), Preference::none},
    };
    for (const Case& c : cases)
        for (int depth = 0; depth <= 2; ++depth)
            EXPECT_EQ(nameOf(PortalColorScheme::fromSettingValue(wrapped(c.value, depth))),
                      std::string(nameOf(c.expected)))
                << c.value.toString().toStdString() << " (" << c.value.metaType().name() << ") in " << depth
                << " variant(s)";
}

} // namespace
