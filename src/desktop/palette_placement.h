#pragma once

#include "core/models/app_settings.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// Window geometry of the two shapes of the single window. Pure functions on
// logical pixels, kept free of any windowing code so they can be tested alone.

// The palette never gets smaller than this.
inline constexpr QSize kPaletteMinimumSize{int(PaletteSize::kMinimumWidth), int(PaletteSize::kMinimumHeight)};
// Distance kept between the palette and the work-area edge it is anchored to.
inline constexpr int kPaletteEdgeMargin = 24;
// The full window's size whenever it is (re)shaped.
inline constexpr QSize kFullWindowSize{1000, 700};

// One display as the system reports it. The visible part (the display minus
// taskbars and docks) may be unknown on some systems; the work area then falls
// back to the whole display.
struct DisplayInfo {
    QRect bounds;
    std::optional<QPoint> visiblePosition;
    std::optional<QSize> visibleSize;

    bool operator==(const DisplayInfo&) const = default;
};

// The usable rectangle of a display: its visible position (its origin when
// unknown) and its visible size (its full size when unknown).
QRect workAreaOf(const DisplayInfo& display);

// The first area, in list order, whose left and top edges are inside and
// right and bottom edges outside contain the point; the first area when none
// does; none for an empty list.
std::optional<QRect> pickWorkArea(const QList<QRect>& areas, QPoint point);

// Top-left corner of a window of `size` at `position` in `area`: 24 px from the
// anchored edges (none for a middle anchor), clamped into the area, pinned to
// its left/top edge when the window is wider/taller than the area.
QPoint palettePositionOrigin(PalettePosition position, QSize size, const QRect& area);

// The display that holds `point` (its full bounds, left/top inside,
// right/bottom outside); otherwise the display at `primaryIndex`; none when
// neither exists.
std::optional<DisplayInfo> displayContaining(const QList<DisplayInfo>& displays, std::optional<QPoint> point,
                                             std::optional<int> primaryIndex);

// Top-left corner that centres a window of `size` on `area`. A window larger
// than the area keeps its top-left corner inside it, so its title bar stays
// reachable.
QPoint centeredOrigin(QSize size, const QRect& area);
