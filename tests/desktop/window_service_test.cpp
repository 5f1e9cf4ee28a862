/*
 * Drives a WindowService over a real QWidget, with a fake source of displays and pointer and a
 * recorder for window manager hints, and checks the geometry, window flags, hints, visibility and
 * focus that result. A test first fills in the fake screen data, then calls the service, because
 * placement is worked out from whatever the fake reports during that call. Two parameterised
 * suites cover placement as a palette and as a full window. The remaining tests cover the starting
 * state, hiding and showing, focus, and repeated switches of shape.
 */
#include "desktop/window_service.h"

#include "desktop/palette_placement.h"
#include "platform/window_hints.h"
#include "support/fake_screen_info.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Remembers the last state asked for, and whether it was asked while the
// window was shown (the form that survives the window manager's bookkeeping).
class RecordingWindowHints final : public WindowHints {
public:
    // Both hints stay empty until asked for, so a hint that was never requested differs from one
    // requested as false.
    std::optional<bool> skipTaskbar;
    std::optional<bool> keepAbove;
    // Shared by both setters and overwritten on each call, so it describes the latest hint request
    // of either kind.
    bool lastAskedWhileShown = false;

    void setSkipTaskbar(QWindow& window, bool skip) override {
        skipTaskbar = skip;
        lastAskedWhileShown = window.isVisible();
    }
    void setKeepAbove(QWindow& window, bool above) override {
        keepAbove = above;
        lastAskedWhileShown = window.isVisible();
    }
};

// The first rectangle is the whole display; the point and size after it are the origin and extent
// of its usable area. Here 1040 of 1080 rows are usable, which leaves a 40 px strip at the bottom.
const DisplayInfo kLeftDisplay{QRect(0, 0, 1920, 1080), QPoint(0, 0), QSize(1920, 1040)};
// Right of the first, with a 32 px top panel.
const DisplayInfo kRightDisplay{QRect(1920, 0, 1280, 1024), QPoint(1920, 32), QSize(1280, 992)};

class WindowServiceTest : public ::testing::Test {
protected:
    QWidget window;
    FakeScreenInfo screens;
    RecordingWindowHints hints;
    // Declared last because members are built in order and destroyed in reverse: the window,
    // screens and hints exist before the service receives them and outlive it.
    WindowService service{window, screens, hints};

    void TearDown() override { window.hide(); }

    // Holds for a palette that is currently shown, whatever its position or size; callers compare
    // the geometry themselves.
    void expectPaletteShape() {
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(window.minimumSize(), QSize(420, 320));
        EXPECT_TRUE(service.inPaletteLayout());
        EXPECT_TRUE(service.isVisible());
        // An empty optional equals neither true nor false, so this also fails when the hint was
        // never asked for.
        EXPECT_EQ(hints.skipTaskbar, true);
        EXPECT_EQ(hints.keepAbove, true);
        EXPECT_TRUE(hints.lastAskedWhileShown);
    }

    void expectFullWindowShape() {
        const Qt::WindowFlags flags = window.windowFlags();
        // Qt::Tool contains the Qt::Window bit, so testing that flag alone would also pass for a
        // palette. Comparing the whole masked type tells the two apart.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
        EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(service.inPaletteLayout());
        EXPECT_TRUE(service.isVisible());
        // After a palette the recorder holds true for both hints, so false here proves that they
        // were actively withdrawn.
        EXPECT_EQ(hints.skipTaskbar, false);
        EXPECT_EQ(hints.keepAbove, false);
        EXPECT_TRUE(hints.lastAskedWhileShown);
    }
};

struct PaletteCase {
    const char* name;
    QList<DisplayInfo> displays;
    // Empty stands for a pointer position that cannot be read, which differs from a readable point
    // outside the displays.
    std::optional<QPoint> pointer;
    // Index into the display list, empty when there is no display.
    std::optional<int> primary;
    PalettePosition position;
    PaletteSize size;
    QRect expected;
};

// Takes WithParamInterface rather than TestWithParam because the fixture already derives from
// ::testing::Test, and a second such base would be ambiguous.
class WindowServicePaletteTest : public WindowServiceTest, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(WindowServicePaletteTest, ShapesPlacesAndShowsThePalette) {
    const PaletteCase& c = GetParam();
    screens.displayList = c.displays;
    screens.pointer = c.pointer;
    screens.primary = c.primary;
    // A recognisable starting position: the case without displays expects the palette to still be
    // at (7, 9) after sizing.
    window.move(7, 9);

    service.showPalette(c.position, c.size);

    EXPECT_EQ(window.geometry(), c.expected);
    expectPaletteShape();
}

// Edge positions keep 24 px from the usable area: bottom right on the first display gives x = 1920
// - 550 - 24 = 1346 and y = 1040 - 450 - 24 = 566. Centring halves the spare room instead: (1920 -
// 550) / 2 = 685 and (1040 - 450) / 2 = 295. The case with the pointer off every display lists the
// right display first and names the other as primary, so its result shows that the list order
// decides.
INSTANTIATE_TEST_SUITE_P(Layouts, WindowServicePaletteTest,
                         ::testing::Values(PaletteCase{"bottomRightOnOneDisplay",
                                                       {kLeftDisplay},
                                                       QPoint(500, 500),
                                                       0,
                                                       PalettePosition::bottomRight,
                                                       {550, 450},
                                                       QRect(1346, 566, 550, 450)},
                                           PaletteCase{"centerOnOneDisplay",
                                                       {kLeftDisplay},
                                                       QPoint(500, 500),
                                                       0,
                                                       PalettePosition::center,
                                                       {550, 450},
                                                       QRect(685, 295, 550, 450)},
                                           PaletteCase{"topLeftOnSecondDisplay",
                                                       {kLeftDisplay, kRightDisplay},
                                                       QPoint(2500, 600),
                                                       0,
                                                       PalettePosition::topLeft,
                                                       {550, 450},
                                                       QRect(1944, 56, 550, 450)},
                                           PaletteCase{"pointerOffEveryDisplayUsesFirst",
                                                       {kRightDisplay, kLeftDisplay},
                                                       QPoint(-300, -300),
                                                       1,
                                                       PalettePosition::topLeft,
                                                       {550, 450},
                                                       QRect(1944, 56, 550, 450)},
                                           PaletteCase{"fractionalSizeIsRounded",
                                                       {kLeftDisplay},
                                                       QPoint(10, 10),
                                                       0,
                                                       PalettePosition::topLeft,
                                                       {600.4, 480.6},
                                                       QRect(24, 24, 600, 481)},
                                           // The pointer cannot be read: no placement, centred on the primary display.
                                           PaletteCase{"unreadablePointerCentresOnPrimary",
                                                       {kLeftDisplay, kRightDisplay},
                                                       std::nullopt,
                                                       1,
                                                       PalettePosition::topLeft,
                                                       {550, 450},
                                                       QRect(2285, 303, 550, 450)},
                                           // No display at all: sized, and left where it was.
                                           PaletteCase{"noDisplaysOnlySizes",
                                                       {},
                                                       QPoint(10, 10),
                                                       std::nullopt,
                                                       PalettePosition::bottomRight,
                                                       {550, 450},
                                                       QRect(7, 9, 550, 450)}),
                         [](const ::testing::TestParamInfo<PaletteCase>& info) {
                             // GoogleTest appends this to the test name, so each name must be
                             // unique within the suite and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

struct FullWindowCase {
    const char* name;
    std::optional<QPoint> pointer;
    std::optional<int> primary;
    QRect expected;
};

class WindowServiceFullWindowTest : public WindowServiceTest, public ::testing::WithParamInterface<FullWindowCase> {};

TEST_P(WindowServiceFullWindowTest, TurnsThePaletteBackIntoACentredTitledWindow) {
    const FullWindowCase& c = GetParam();
    screens.displayList = {kLeftDisplay, kRightDisplay};
    screens.pointer = QPoint(100, 100);
    service.showPalette(PalettePosition::bottomRight, {550, 450});
    // Stops here if the palette never took shape, since the switch back would then prove nothing.
    ASSERT_TRUE(service.inPaletteLayout());

    // Changed only after the palette was placed on the first display, so the full window must
    // follow the new readings and not the palette's old place.
    screens.pointer = c.pointer;
    screens.primary = c.primary;
    service.showFullWindow();

    EXPECT_EQ(window.geometry(), c.expected);
    // The palette's minimum size stays in force.
    EXPECT_EQ(window.minimumSize(), QSize(420, 320));
    expectFullWindowShape();
}

// The 1000 x 700 window is centred in the usable area: (1920 - 1000) / 2 = 460 and (1040 - 700) /
// 2 = 170 on the first display, 1920 + 140 = 2060 and 32 + 146 = 178 on the second. Where the
// pointer is on a display, the primary is the other one, so a fallback to the primary would show
// up as a wrong rectangle. Off every display, the primary is used here, unlike the palette, which
// takes the first in the list.
INSTANTIATE_TEST_SUITE_P(
    Pointer, WindowServiceFullWindowTest,
    ::testing::Values(FullWindowCase{"onFirstDisplay", QPoint(100, 100), 1, QRect(460, 170, 1000, 700)},
                      FullWindowCase{"onSecondDisplay", QPoint(3000, 900), 0, QRect(2060, 178, 1000, 700)},
                      // The first display's taskbar strip still belongs to it.
                      FullWindowCase{"onFirstDisplaysTaskbar", QPoint(100, 1070), 1, QRect(460, 170, 1000, 700)},
                      FullWindowCase{"offEveryDisplayUsesPrimary", QPoint(-5, -5), 1, QRect(2060, 178, 1000, 700)},
                      FullWindowCase{"unreadablePointerUsesPrimary", std::nullopt, 0, QRect(460, 170, 1000, 700)}),
    [](const ::testing::TestParamInfo<FullWindowCase>& info) { return std::string(info.param.name); });

TEST_F(WindowServiceTest, StartsOutOfThePaletteLayoutAndHidden) {
    EXPECT_FALSE(service.inPaletteLayout());
    EXPECT_FALSE(service.isVisible());
}

TEST_F(WindowServiceTest, HidesAndShowsAgainWithoutChangingTheShape) {
    screens.displayList = {kLeftDisplay};
    screens.pointer = QPoint(10, 10);
    service.showPalette(PalettePosition::top, {550, 450});
    // Taken from the window rather than calculated, as this test is about the geometry surviving a
    // hide and show.
    const QRect placed = window.geometry();

    service.hideWindow();
    EXPECT_FALSE(service.isVisible());
    EXPECT_FALSE(window.isVisible());
    // A hidden window keeps its shape.
    EXPECT_TRUE(service.inPaletteLayout());

    service.showWindow();
    EXPECT_TRUE(service.isVisible());
    EXPECT_EQ(window.geometry(), placed);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(WindowServiceTest, ShowingGivesTheWindowTheFocus) {
    screens.displayList = {kLeftDisplay};
    screens.pointer = QPoint(10, 10);
    QWidget other;
    other.show();
    other.activateWindow();
    // Focus arrives through the event loop, so this processes events for up to two seconds. The
    // other window must really hold the focus first, or the check after the service call could
    // pass without any change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 2000));

    service.showPalette(PalettePosition::center, {550, 450});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000));

    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 2000));
    // The palette is still visible at this point but has lost the focus, so the service has to win
    // it back for a window already on screen.
    service.showFullWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000));

    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 2000));
    // Likewise, showWindow must bring the focus back even though there is nothing left to show.
    service.showWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 2000));
}

TEST_F(WindowServiceTest, SwitchingShapesBackAndForthKeepsTheLatest) {
    screens.displayList = {kLeftDisplay};
    screens.pointer = QPoint(10, 10);
    // Starts with the full window, which covers reaching that shape without a palette before it.
    service.showFullWindow();
    expectFullWindowShape();
    service.showPalette(PalettePosition::topRight, {550, 450});
    // Top right on the first display: x = 1920 - 550 - 24 = 1346, y = 24.
    EXPECT_EQ(window.geometry(), QRect(1346, 24, 550, 450));
    expectPaletteShape();
    service.showFullWindow();
    EXPECT_EQ(window.geometry(), QRect(460, 170, 1000, 700));
    expectFullWindowShape();
}

} // namespace
