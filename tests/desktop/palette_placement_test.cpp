/*
 * Checks the functions that decide where a window goes on screen, using plain rectangles and no
 * real display. Two tables drive the parameterised suites: one gives an anchor, a window size and
 * a work area with the expected top-left corner, the other gives a list of areas and a point with
 * the area to be chosen. The remaining tests cover the steps around these: turning a display into
 * its work area, finding the display under the pointer, and centring a window. Expected values are
 * written out as numbers, so a changed margin or rounding shows up as a failed case.
 */
#include "desktop/palette_placement.h"

#include <gtest/gtest.h>

namespace {

// The shared work area of the anchor cases. It is 1040 high, so bottom anchors count from 1040.
const QRect kFullHd(0, 0, 1920, 1040);
const QSize kDefaultPalette(550, 450);

struct OriginCase {
    const char* name;
    PalettePosition position;
    QSize size;
    QRect area;
    QPoint expected;
};

// Empty on purpose: it only ties the suite name to the parameter type, which TEST_P and the
// instantiation need.
class PalettePositionOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(PalettePositionOriginTest, PlacesTheWindowInTheWorkArea) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(palettePositionOrigin(c.position, c.size, c.area), c.expected);
}

// End anchors subtract size and margin: bottomRight gives x = 1920 - 550 - 24 = 1346 and y = 1040
// - 450 - 24 = 566. Centred axes halve the free space, (1920 - 550) / 2 = 685. The clamp works per
// axis: narrowTopRight would get x = 560 - 550 - 24 = -14 and is moved to 0, while its y keeps the
// margin of 24. The lambda turns the name field into the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Anchors, PalettePositionOriginTest,
    ::testing::Values(
        OriginCase{"bottomRight", PalettePosition::bottomRight, kDefaultPalette, kFullHd, QPoint(1346, 566)},
        OriginCase{"center", PalettePosition::center, kDefaultPalette, kFullHd, QPoint(685, 295)},
        OriginCase{"top", PalettePosition::top, kDefaultPalette, kFullHd, QPoint(685, 24)},
        OriginCase{"bottom", PalettePosition::bottom, kDefaultPalette, kFullHd, QPoint(685, 566)},
        OriginCase{"topLeft", PalettePosition::topLeft, kDefaultPalette, kFullHd, QPoint(24, 24)},
        OriginCase{"topRight", PalettePosition::topRight, kDefaultPalette, kFullHd, QPoint(1346, 24)},
        OriginCase{"bottomLeft", PalettePosition::bottomLeft, kDefaultPalette, kFullHd, QPoint(24, 566)},
        // A second display right of the first, with a top panel: the margin
        // counts from that display's own work area.
        OriginCase{"secondDisplayTopLeft", PalettePosition::topLeft, kDefaultPalette, QRect(1920, 32, 1280, 992),
                   QPoint(1944, 56)},
        OriginCase{"secondDisplayBottomRight", PalettePosition::bottomRight, kDefaultPalette,
                   QRect(1920, 32, 1280, 992), QPoint(2626, 550)},
        // The end margin does not fit: clamped so the palette touches the edge.
        OriginCase{"narrowTopRight", PalettePosition::topRight, QSize(550, 450), QRect(0, 0, 560, 1000), QPoint(0, 24)},
        OriginCase{"shortBottomLeft", PalettePosition::bottomLeft, QSize(550, 450), QRect(0, 0, 1000, 470),
                   QPoint(24, 0)},
        // Palette larger than the area: pinned to its left and top edges.
        OriginCase{"tooLargeCenter", PalettePosition::center, QSize(550, 450), QRect(0, 0, 400, 300), QPoint(0, 0)},
        OriginCase{"tooLargeBottomRight", PalettePosition::bottomRight, QSize(550, 450), QRect(100, 50, 400, 300),
                   QPoint(100, 50)},
        OriginCase{"tooLargeTopLeft", PalettePosition::topLeft, QSize(550, 450), QRect(-1280, 0, 400, 300),
                   QPoint(-1280, 0)},
        // Exactly as large as the area: no room for a margin, no overhang.
        OriginCase{"exactFitTopLeft", PalettePosition::topLeft, QSize(550, 450), QRect(10, 20, 550, 450),
                   QPoint(10, 20)}),
    [](const ::testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

struct PickCase {
    const char* name;
    QList<QRect> areas;
    QPoint point;
    // Empty only when there is no area to choose from; a point outside all areas still yields one.
    std::optional<QRect> expected;
};

class PickWorkAreaTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickWorkAreaTest, PicksTheAreaUnderThePoint) {
    const PickCase& c = GetParam();
    EXPECT_EQ(pickWorkArea(c.areas, c.point), c.expected);
}

const QRect kLeft(0, 0, 1920, 1040);
const QRect kRight(1920, 0, 1280, 1024);

// The fallback cases list kRight first, so the expected kRight proves that the first entry wins
// and not the nearest one: (100, 1040) lies just under kLeft. Areas include their left and top
// edge and exclude x + width and y + height, so x = 1919 is still kLeft and x = 1920 is kRight.
INSTANTIATE_TEST_SUITE_P(Areas, PickWorkAreaTest,
                         ::testing::Values(PickCase{"noAreas", {}, QPoint(10, 10), std::nullopt},
                                           PickCase{"pointerOnFirst", {kLeft, kRight}, QPoint(100, 100), kLeft},
                                           PickCase{"pointerOnSecond", {kLeft, kRight}, QPoint(2500, 500), kRight},
                                           // Right edge of the first is outside it, left edge of the second inside.
                                           PickCase{"sharedEdgeGoesRight", {kLeft, kRight}, QPoint(1920, 500), kRight},
                                           PickCase{"lastColumnOfFirst", {kLeft, kRight}, QPoint(1919, 1039), kLeft},
                                           // Bottom edge of the first is outside it: under the work area (the taskbar).
                                           PickCase{
                                               "onTaskbarFallsBackToFirst", {kRight, kLeft}, QPoint(100, 1040), kRight},
                                           PickCase{"topLeftCornerInside", {kLeft, kRight}, QPoint(1920, 0), kRight},
                                           PickCase{"outsideAllTakesFirst", {kRight, kLeft}, QPoint(-50, -50), kRight},
                                           // Overlapping areas: list order decides.
                                           PickCase{"overlapTakesFirstInList",
                                                    {QRect(0, 0, 800, 600), QRect(0, 0, 1920, 1080)},
                                                    QPoint(10, 10),
                                                    QRect(0, 0, 800, 600)}),
                         [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

// Visible position and visible size are optional separately, and each one falls back on its own: a
// missing position takes the corner of the bounds, a missing size takes their full size.
TEST(WorkAreaOf, UsesTheVisiblePartAndFallsBackToTheWholeDisplay) {
    const QRect bounds(1920, 0, 1280, 1024);
    EXPECT_EQ(workAreaOf({bounds, QPoint(1920, 32), QSize(1280, 992)}), QRect(1920, 32, 1280, 992));
    EXPECT_EQ(workAreaOf({bounds, std::nullopt, std::nullopt}), bounds);
    EXPECT_EQ(workAreaOf({bounds, std::nullopt, QSize(1280, 992)}), QRect(1920, 0, 1280, 992));
    EXPECT_EQ(workAreaOf({bounds, QPoint(1920, 32), std::nullopt}), QRect(1920, 32, 1280, 1024));
}

// The last argument is the index of the primary display in the list. It counts only when the
// pointer is unknown or on no display; a missing index, or one past the end such as 5 in a list of
// two, gives no display.
TEST(DisplayContaining, FindsThePointersDisplayElseThePrimary) {
    const DisplayInfo left{QRect(0, 0, 1920, 1080), QPoint(0, 0), QSize(1920, 1040)};
    const DisplayInfo right{QRect(1920, 0, 1280, 1024), std::nullopt, std::nullopt};
    const QList<DisplayInfo> both{left, right};

    // The primary is index 0 here, so getting the right display shows that the pointer goes before
    // the primary.
    EXPECT_EQ(displayContaining(both, QPoint(2000, 10), 0), right);
    // The taskbar strip belongs to the display even though it is outside the work area.
    EXPECT_EQ(displayContaining(both, QPoint(10, 1060), 1), left);
    EXPECT_EQ(displayContaining(both, QPoint(-10, -10), 1), right);
    EXPECT_EQ(displayContaining(both, std::nullopt, 0), left);
    EXPECT_EQ(displayContaining(both, QPoint(-10, -10), std::nullopt), std::nullopt);
    EXPECT_EQ(displayContaining(both, QPoint(-10, -10), 5), std::nullopt);
    EXPECT_EQ(displayContaining({}, QPoint(10, 10), 0), std::nullopt);
}

// Half of the free space is added to the corner of the area: 1920 + (1280 - 1000) / 2 = 2060 and
// 32 + (992 - 700) / 2 = 178. In the last case the window is larger than the area, so plain
// centring would give 100 - 100 = 0 and 50 - 50 = 0; the result is held at the area's corner (100,
// 50).
TEST(CenteredOrigin, CentresAndKeepsTheTopLeftCornerInside) {
    EXPECT_EQ(centeredOrigin(QSize(1000, 700), QRect(0, 0, 1920, 1040)), QPoint(460, 170));
    EXPECT_EQ(centeredOrigin(QSize(1000, 700), QRect(1920, 32, 1280, 992)), QPoint(2060, 178));
    EXPECT_EQ(centeredOrigin(QSize(1000, 700), QRect(100, 50, 800, 600)), QPoint(100, 50));
}

// The expected origins in the anchor table already contain the margin of 24, so changing that
// constant means recomputing the table as well.
TEST(PlacementConstants, MatchTheWindowShapes) {
    EXPECT_EQ(kPaletteMinimumSize, QSize(420, 320));
    EXPECT_EQ(kPaletteEdgeMargin, 24);
    EXPECT_EQ(kFullWindowSize, QSize(1000, 700));
}

} // namespace
