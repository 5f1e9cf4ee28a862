/*
 * Tests how the program decides to start on a desktop: facts are gathered from environment
 * variables and a display probe, then a plan is made from them. The large table feeds hand-built
 * facts straight to the planner, so it does not depend on the session the tests run in. The last
 * two tests go through the real process environment with a fake probe. They change variables
 * shared by the whole process, and a scoped object puts each one back.
 */
#include "platform/desktop_session.h"

#include "support/fake_display_probe.h"

#include <gtest/gtest.h>

namespace {

// A null pointer stands for a variable that is not set. Trailing members may be left out, so
// {"wayland-1"} gives a Wayland display and nothing else.
struct Variables {
    const char* waylandDisplay = nullptr;
    const char* sessionType = nullptr;
    const char* platformPlugin = nullptr;
};

// Starts from a reachable X display, the common case in the table. Cases without one clear the
// flag afterwards, and the Wayland reachability flag stays at its default until a case sets it.
DesktopSessionEnvironment x11Reachable(Variables variables) {
    DesktopSessionEnvironment environment;
    environment.needsX11Display = true;
    environment.x11DisplayReachable = true;
    environment.waylandDisplay = QString::fromUtf8(variables.waylandDisplay);
    environment.sessionType = QString::fromUtf8(variables.sessionType);
    environment.platformPlugin = QString::fromUtf8(variables.platformPlugin);
    return environment;
}

// Expected plan for a start that does not go natively to Wayland. One argument fills both
// throughXWayland and waylandSession because the two agree in these plans. A platformPlugin of
// std::nullopt means no plugin is imposed, and overridden holds the user's choice that was set
// aside.
DesktopSessionPlan plan(bool throughXWayland, std::optional<QString> platformPlugin = QStringLiteral("xcb"),
                        QString overridden = QString()) {
    DesktopSessionPlan expected;
    expected.throughXWayland = throughXWayland;
    expected.waylandSession = throughXWayland;
    expected.platformPlugin = std::move(platformPlugin);
    expected.overriddenPlatformPlugin = std::move(overridden);
    return expected;
}

// The one expected plan where the session is Wayland but throughXWayland keeps its default.
DesktopSessionPlan nativeWayland(QString overridden = QString()) {
    DesktopSessionPlan expected;
    expected.waylandSession = true;
    expected.platformPlugin = QStringLiteral("wayland");
    expected.overriddenPlatformPlugin = std::move(overridden);
    return expected;
}

// Only the start value is set; the test still compares the other four fields, against their
// defaults.
DesktopSessionPlan noDisplay() {
    DesktopSessionPlan expected;
    expected.start = DesktopSessionPlan::Start::noDisplay;
    return expected;
}

// Sets or removes one variable for the life of the object.
class ScopedVariable {
public:
    // The old value is read in the initialiser list, before the body changes the variable. m_had
    // is needed because an unset variable and an empty one both give an empty m_old; without it
    // the destructor could not tell which to restore.
    ScopedVariable(const char* name, const char* value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(DesktopSessionTest, PlansTheStartFromWhatTheSessionOffers) {
    struct Case {
        const char* name;
        DesktopSessionEnvironment environment;
        DesktopSessionPlan expected;
    };
    DesktopSessionEnvironment unreachable = x11Reachable({});
    unreachable.x11DisplayReachable = false;
    DesktopSessionEnvironment waylandWithoutX = x11Reachable({"wayland-0", "wayland"});
    waylandWithoutX.x11DisplayReachable = false;
    waylandWithoutX.waylandDisplayReachable = true;
    // Differs from waylandWithoutX in one flag: the display is named but does not answer, which
    // must end in noDisplay.
    DesktopSessionEnvironment waylandGone = waylandWithoutX;
    waylandGone.waylandDisplayReachable = false;
    // The user asked for xcb, which cannot work without an X display, so the plan must switch to
    // wayland and report "xcb" as overridden.
    DesktopSessionEnvironment waylandWithoutX2 = x11Reachable({"wayland-0", "wayland", "xcb"});
    waylandWithoutX2.x11DisplayReachable = false;
    waylandWithoutX2.waylandDisplayReachable = true;
    // The session type alone claims Wayland. With no display named or reachable there is nothing
    // to start on.
    DesktopSessionEnvironment waylandTypeOnly = x11Reachable({nullptr, "wayland"});
    waylandTypeOnly.x11DisplayReachable = false;
    // Carries Wayland values on purpose: with needsX11Display false they must have no effect on
    // the plan.
    DesktopSessionEnvironment windows = x11Reachable({"wayland-0", "wayland", "wayland"});
    windows.needsX11Display = false;
    windows.x11DisplayReachable = false;

    // The first entry of a plugin list decides: "xcb;wayland" is left alone, while "wayland;xcb"
    // is replaced by xcb and reported whole as overridden. Session types are trimmed and compared
    // without case, so " Wayland " counts, and a display name of blanks counts as none.
    const Case cases[] = {
        {"no X display", unreachable, noDisplay()},
        {"Wayland without XWayland: the toolkit on Wayland", waylandWithoutX, nativeWayland()},
        {"Wayland without XWayland, another choice set aside", waylandWithoutX2, nativeWayland("xcb")},
        {"Wayland session type without a Wayland display", waylandTypeOnly, noDisplay()},
        {"Wayland display that does not answer", waylandGone, noDisplay()},
        {"X11 session", x11Reachable({nullptr, "x11"}), plan(false)},
        {"X display, no session type", x11Reachable({}), plan(false)},
        {"Wayland session type", x11Reachable({nullptr, "wayland"}), plan(true)},
        {"session type in capitals", x11Reachable({nullptr, " Wayland "}), plan(true)},
        {"Wayland display only", x11Reachable({"wayland-1"}), plan(true)},
        {"Wayland display in an x11-typed session", x11Reachable({"wayland-1", "x11"}), plan(true)},
        {"blank Wayland display", x11Reachable({"  ", "x11"}), plan(false)},
        {"tty session type", x11Reachable({nullptr, "tty"}), plan(false)},
        // The user's own xcb choice stands, options and all.
        {"xcb chosen", x11Reachable({"wayland-0", "wayland", "xcb"}), plan(true, std::nullopt)},
        {"xcb with options", x11Reachable({nullptr, nullptr, "xcb:nograb"}), plan(false, std::nullopt)},
        {"xcb first of a list", x11Reachable({nullptr, nullptr, "xcb;wayland"}), plan(false, std::nullopt)},
        // Anything else would leave the X11 backends without a connection.
        {"wayland chosen", x11Reachable({"wayland-0", "wayland", "wayland"}), plan(true, "xcb", "wayland")},
        {"wayland before xcb", x11Reachable({"wayland-0", nullptr, "wayland;xcb"}), plan(true, "xcb", "wayland;xcb")},
        {"offscreen chosen", x11Reachable({nullptr, "x11", "offscreen"}), plan(false, "xcb", "offscreen")},
        {"blank choice", x11Reachable({nullptr, nullptr, " "}), plan(false)},
        // Windows has no X display to look for.
        {"Windows", windows, plan(false, std::nullopt)},
    };
    // Fields are compared one by one with EXPECT, so a failing row shows which field differs and
    // the later rows still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopSessionPlan actual = planDesktopSession(c.environment);
        EXPECT_EQ(actual.start, c.expected.start);
        EXPECT_EQ(actual.throughXWayland, c.expected.throughXWayland);
        EXPECT_EQ(actual.waylandSession, c.expected.waylandSession);
        EXPECT_EQ(actual.platformPlugin, c.expected.platformPlugin);
        EXPECT_EQ(actual.overriddenPlatformPlugin, c.expected.overriddenPlatformPlugin);
    }
}

TEST(DesktopSessionTest, EnvironmentComesFromTheProcessAndTheProbe) {
    const ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-7");
    const ScopedVariable type("XDG_SESSION_TYPE", "wayland");
    const ScopedVariable platform("QT_QPA_PLATFORM", "wayland;xcb");

    FakeDisplayProbe probe;
    probe.reachable = true;
    const DesktopSessionEnvironment environment = DesktopSessionEnvironment::fromProcess(probe);
    EXPECT_TRUE(environment.needsX11Display);
    EXPECT_TRUE(environment.x11DisplayReachable);
    EXPECT_EQ(environment.waylandDisplay, QStringLiteral("wayland-7"));
    EXPECT_EQ(environment.sessionType, QStringLiteral("wayland"));
    EXPECT_EQ(environment.platformPlugin, QStringLiteral("wayland;xcb"));
    // Checked before the second fromProcess call below, which asks the probe again.
    EXPECT_EQ(probe.reachabilityChecks, 1);

    // The same probe with another answer must give another result, so an earlier answer may not be
    // remembered.
    probe.reachable = false;
    EXPECT_FALSE(DesktopSessionEnvironment::fromProcess(probe).x11DisplayReachable);
}

TEST(DesktopSessionTest, NoDisplayIsLookedForWhereTheBackendsNeedNone) {
    // Null removes the three variables, so nothing from the session running the tests gets into
    // the result.
    const ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedVariable type("XDG_SESSION_TYPE", nullptr);
    const ScopedVariable platform("QT_QPA_PLATFORM", nullptr);

    FakeDisplayProbe probe;
    probe.needsX11 = false;
    const DesktopSessionEnvironment environment = DesktopSessionEnvironment::fromProcess(probe);
    EXPECT_FALSE(environment.needsX11Display);
    // Where no X display is needed the probe must not even be asked, and the plan below must still
    // be to run.
    EXPECT_EQ(probe.reachabilityChecks, 0);
    EXPECT_TRUE(environment.waylandDisplay.isEmpty());
    EXPECT_TRUE(environment.platformPlugin.isEmpty());
    EXPECT_EQ(planDesktopSession(environment).start, DesktopSessionPlan::Start::run);
}
