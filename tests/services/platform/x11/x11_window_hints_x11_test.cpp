/*
 * Checks the window hints and the window service against a running X server and window manager
 * rather than against Qt's own idea of the window. Main starts the desktop session, publishes it
 * through g_session and only then creates the QApplication. The tests show or change a widget,
 * then read back what xprop and xwininfo report, polling where the window manager needs time to
 * react. Without a session the application runs on the offscreen platform and the fixture skips
 * its tests.
 */
#include "services/platform/x11/x11_window_hints.h"

#include "services/screen_info.h"
#include "services/window_service.h"
#include "support/x11_session.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Not owned: it points at the session local to main, which sets it before the tests run and clears
// it after them. The fixture and readFacts use it without a null check.
X11Session* g_session = nullptr;

// What the window manager and the X server say about one window.
struct WindowFacts {
    QStringList states;   // _NET_WM_STATE atoms
    QList<int> frame;     // _NET_FRAME_EXTENTS: left, right, top, bottom
    QString windowType;   // first _NET_WM_WINDOW_TYPE atom
    QRect geometry;       // client area in root coordinates
    // True only while the window and its ancestors are mapped, so a hidden window reads as false.
    bool viewable = false;
};

// QWidget::winId() creates the native window if there is none yet, so this works for a widget that
// was never shown.
QString idOf(const QWidget& window) {
    return QString::number(window.winId());
}

// A property that isn't set is printed without the "(ATOM)" or "(CARDINAL)" part, matches no
// branch and leaves its field empty.
WindowFacts readFacts(const QWidget& window) {
    WindowFacts facts;
    const X11Session::Output props = g_session->run(
        "xprop", {"-id", idOf(window), "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE"});
    for (const QString& line : QString::fromUtf8(props.out).split('\n')) {
        // Takes what follows the first " = ": "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 20, 0" gives
        // "0, 0, 20, 0", which becomes the frame {0, 0, 20, 0}.
        const QString value = line.section(QStringLiteral(" = "), 1).trimmed();
        if (line.startsWith("_NET_WM_STATE(ATOM)")) {
            for (const QString& atom : value.split(',', Qt::SkipEmptyParts))
                facts.states << atom.trimmed();
        } else if (line.startsWith("_NET_FRAME_EXTENTS(CARDINAL)")) {
            for (const QString& number : value.split(',', Qt::SkipEmptyParts))
                facts.frame << number.trimmed().toInt();
        } else if (line.startsWith("_NET_WM_WINDOW_TYPE(ATOM)")) {
            facts.windowType = value.section(',', 0, 0).trimmed();
        }
    }
    const QString info = QString::fromUtf8(g_session->run("xwininfo", {"-id", idOf(window)}).out);
    // Picks one number out of the xwininfo text, so "Width: 550" gives 550. The sign is allowed
    // because a window can start left of or above the screen. The match is case-sensitive, which
    // keeps "Width" from hitting "Border width". A missing label gives 0.
    auto number = [&](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    facts.geometry = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                           number("Height"));
    facts.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    return facts;
}

// The window manager applies states and frames after it has processed the
// map, so the checks wait for the expected picture (or report the last one).
WindowFacts waitForFacts(const QWidget& window, const std::function<bool(const WindowFacts&)>& wanted) {
    // Declared outside the lambda so that the last reading survives a timeout. The result of the
    // wait is not passed on, so callers test the returned facts again.
    WindowFacts facts;
    X11Session::waitUntil(
        [&] {
            facts = readFacts(window);
            return wanted(facts);
        },
        10s);
    return facts;
}

// The frame must be four reported zeros. An empty list, meaning no extents have been set yet, does
// not pass.
bool isPaletteLike(const WindowFacts& f) {
    return f.viewable && f.states.contains("_NET_WM_STATE_SKIP_TASKBAR") && f.states.contains("_NET_WM_STATE_ABOVE") &&
           f.frame == QList<int>{0, 0, 0, 0};
}

// Entry 2 of the frame is the top edge, where the title bar sits: {1, 1, 20, 1} passes and {0, 0,
// 0, 0} doesn't. The size check has to come before at(2).
bool isNormalWindow(const WindowFacts& f) {
    return f.viewable && !f.states.contains("_NET_WM_STATE_SKIP_TASKBAR") &&
           !f.states.contains("_NET_WM_STATE_ABOVE") && f.frame.size() == 4 && f.frame.at(2) > 0;
}

std::string describe(const WindowFacts& f) {
    QStringList frame;
    for (int n : f.frame)
        frame << QString::number(n);
    return QStringLiteral("states=[%1] frame=[%2] type=%3 geometry=%4,%5 %6x%7 viewable=%8")
        .arg(f.states.join(','), frame.join(','), f.windowType)
        .arg(f.geometry.x())
        .arg(f.geometry.y())
        .arg(f.geometry.width())
        .arg(f.geometry.height())
        .arg(f.viewable)
        .toStdString();
}

// GoogleTest builds a new fixture for each test, so each one starts with a window that was never
// shown.
class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once and the test body is not run, so no test meets the
        // null hints and service.
        if (!g_session->isRunning())
            GTEST_SKIP() << "no X11 session: " << g_session->error().toStdString();
        hints = WindowHints::forPlatform();
        service = std::make_unique<WindowService>(window, screens, *hints);
    }

    QWidget window;
    QtScreenInfo screens;
    std::unique_ptr<WindowHints> hints;
    // Declared last so that it is destroyed first, before the window, screens and hints it was
    // built with.
    std::unique_ptr<WindowService> service;
};

TEST_F(X11WindowTest, ThePlatformBackendIsTheX11One) {
    // The cast gives null for any other backend as well as for a missing one.
    EXPECT_NE(dynamic_cast<X11WindowHints*>(hints.get()), nullptr);
}

TEST_F(X11WindowTest, PaletteIsUndecoratedAboveOthersAndOutOfTheTaskbar) {
    // The corner position keeps 24 pixels from both edges, hence 24,24 below, and the requested
    // size is used unchanged.
    service->showPalette(PalettePosition::topLeft, {550, 450});

    const WindowFacts facts = waitForFacts(window, isPaletteLike);
    EXPECT_TRUE(isPaletteLike(facts)) << describe(facts);
    EXPECT_EQ(facts.windowType, QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")) << describe(facts);
    // The work area of the 1920x1080 screen is the whole screen (no panel).
    EXPECT_EQ(facts.geometry, QRect(24, 24, 550, 450)) << describe(facts);
    // Focus arrives separately from the states and the frame, so it gets its own wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));
}

TEST_F(X11WindowTest, FullWindowIsANormalTitledWindowAgain) {
    // Starts as a palette on purpose: the full window then has to lose the states and regain the
    // frame, not merely appear without them.
    service->showPalette(PalettePosition::bottomRight, {550, 450});
    ASSERT_TRUE(isPaletteLike(waitForFacts(window, isPaletteLike)));

    service->showFullWindow();

    // The expected corner is (1920 - 1000) / 2 = 460 and (1080 - 700) / 2 = 190.
    const WindowFacts facts = waitForFacts(window, isNormalWindow);
    EXPECT_TRUE(isNormalWindow(facts)) << describe(facts);
    EXPECT_EQ(facts.windowType, QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")) << describe(facts);
    // Centred by its client area on the 1920x1080 screen.
    EXPECT_EQ(facts.geometry, QRect(460, 190, 1000, 700)) << describe(facts);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));
}

TEST_F(X11WindowTest, SwitchingBackAndForthKeepsEachShapesHints) {
    // Quick hide/show cycles are where a window manager's bookkeeping of the
    // withdrawn window can drop states.
    for (int round = 0; round < 3; ++round) {
        // Centring 600x400 gives (1920 - 600) / 2 = 660 and (1080 - 400) / 2 = 340. Checking it
        // each round would show a position that drifts.
        service->showPalette(PalettePosition::center, {600, 400});
        const WindowFacts palette = waitForFacts(window, isPaletteLike);
        EXPECT_TRUE(isPaletteLike(palette)) << "round " << round << ": " << describe(palette);
        EXPECT_EQ(palette.geometry, QRect(660, 340, 600, 400)) << describe(palette);

        service->showFullWindow();
        const WindowFacts full = waitForFacts(window, isNormalWindow);
        EXPECT_TRUE(isNormalWindow(full)) << "round " << round << ": " << describe(full);
    }
}

TEST_F(X11WindowTest, HintsOnAHiddenWindowEditOnlyTheirOwnStates) {
    QWidget plain;
    // Creates the native window without showing it. Before this call windowHandle() would be null.
    plain.winId();
    QWindow& handle = *plain.windowHandle();

    hints->setKeepAbove(handle, true);
    hints->setSkipTaskbar(handle, true);
    // Read once without waiting: the window isn't mapped, so the property should already hold the
    // states when the setters return.
    WindowFacts facts = readFacts(plain);
    // The list comparison is order-sensitive, and the one skip-taskbar call is expected to add
    // both the taskbar and the pager state.
    EXPECT_EQ(facts.states, (QStringList{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                         "_NET_WM_STATE_SKIP_PAGER"}));

    hints->setKeepAbove(handle, false);
    facts = readFacts(plain);
    EXPECT_EQ(facts.states, (QStringList{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));

    // Asking twice adds nothing twice.
    hints->setSkipTaskbar(handle, true);
    EXPECT_EQ(readFacts(plain).states, (QStringList{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));

    hints->setSkipTaskbar(handle, false);
    EXPECT_TRUE(readFacts(plain).states.isEmpty());
}

TEST_F(X11WindowTest, HintsOnAShownWindowGoThroughTheWindowManager) {
    QWidget plain;
    plain.resize(300, 200);
    plain.show();
    // The window must be mapped and framed first, or the hints would go down the hidden-window
    // path tested above.
    ASSERT_TRUE(isNormalWindow(waitForFacts(plain, isNormalWindow)));
    QWindow& handle = *plain.windowHandle();

    hints->setSkipTaskbar(handle, true);
    hints->setKeepAbove(handle, true);
    // isPaletteLike won't do here, because this window keeps its title bar and so never has a
    // frame of zeros.
    WindowFacts facts = waitForFacts(plain, [](const WindowFacts& f) {
        return f.states.contains("_NET_WM_STATE_SKIP_TASKBAR") && f.states.contains("_NET_WM_STATE_ABOVE");
    });
    EXPECT_TRUE(facts.states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << describe(facts);
    EXPECT_TRUE(facts.states.contains("_NET_WM_STATE_ABOVE")) << describe(facts);

    hints->setSkipTaskbar(handle, false);
    hints->setKeepAbove(handle, false);
    facts = waitForFacts(plain, isNormalWindow);
    EXPECT_TRUE(isNormalWindow(facts)) << describe(facts);
    plain.hide();
}

} // namespace

// The window manager must be running before the application connects, so
// this test brings its own desktop up before the QApplication exists.
int main(int argc, char** argv) {
    // Declared first, so the folder is removed only after the application and the session are
    // gone. The variables below are set before either exists, so both start with the throw-away
    // profile.
    QTemporaryDir profile;
    qputenv("XDG_CONFIG_HOME", (profile.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (profile.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (profile.path() + "/cache").toUtf8());
    qputenv("TANDRY_TEST_PROFILE", profile.path().toUtf8());

    X11Session::Options desktop;
    desktop.windowManager = true;
    X11Session session(desktop);
    g_session = &session;
    // Has to happen before the QApplication is built, since that is when Qt picks its platform and
    // connects to the display. The offscreen platform lets it start without one.
    if (session.isRunning())
        session.exportToProcess();
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int result = 0;
    {
        // The inner scope destroys the application, and with it the display connection, while the
        // session is still running.
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("tandry-text"));
        QApplication::setOrganizationName(QString());
        QApplication::setQuitOnLastWindowClosed(false);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    g_session = nullptr;
    return result;
}
