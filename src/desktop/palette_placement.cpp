/*
 * Computes window origins and picks displays with plain integer arithmetic, keeping no state. A
 * palette position is split into one anchor per axis, and the same one-dimensional routine then
 * solves each axis, so horizontal and vertical placement follow identical rules. Both point
 * lookups share one half-open containment test, so a point on the seam between two adjoining areas
 * belongs to just one of them.
 */
#include "desktop/palette_placement.h"

#include <algorithm>

namespace {

enum class Anchor { start, middle, end };

struct Anchors {
    Anchor horizontal;
    Anchor vertical;
};

Anchors anchorsOf(PalettePosition position) {
    switch (position) {
    case PalettePosition::center:
        return {Anchor::middle, Anchor::middle};
    case PalettePosition::top:
        return {Anchor::middle, Anchor::start};
    case PalettePosition::bottom:
        return {Anchor::middle, Anchor::end};
    case PalettePosition::topLeft:
        return {Anchor::start, Anchor::start};
    case PalettePosition::topRight:
        return {Anchor::end, Anchor::start};
    case PalettePosition::bottomLeft:
        return {Anchor::start, Anchor::end};
    case PalettePosition::bottomRight:
        return {Anchor::end, Anchor::end};
    }
    // Reached only by a value outside the listed enumerators, which is then treated as centred.
    return {Anchor::middle, Anchor::middle};
}

// One axis of the placement. `low`/`extent` describe the area on this axis;
// QRect::right()/bottom() are one pixel inside the area, so the far edge is
// computed as low + extent throughout.
int placeOnAxis(Anchor anchor, int low, int extent, int length) {
    // With low 0, extent 1000 and length 400, start gives 24, end gives 1000 - 24 - 400 = 576 and
    // middle gives 300.
    const int high = low + extent;
    int value = low;
    switch (anchor) {
    case Anchor::start:
        value = low + kPaletteEdgeMargin;
        break;
    case Anchor::end:
        value = high - kPaletteEdgeMargin - length;
        break;
    case Anchor::middle:
        value = low + (extent - length) / 2;
        break;
    }
    // std::clamp requires its lower bound not to exceed its upper one, so a window longer than the
    // area must bypass it. The margin yields before the window leaves the area: with low 0, extent
    // 410 and length 400, the start value 24 is clamped to 10.
    if (high - length >= low)
        return std::clamp(value, low, high - length);
    return low;
}

bool holds(const QRect& rect, QPoint point) {
    return rect.left() <= point.x() && point.x() < rect.left() + rect.width() && rect.top() <= point.y() &&
           point.y() < rect.top() + rect.height();
}

} // namespace

QRect workAreaOf(const DisplayInfo& display) {
    // Position and size fall back independently of each other.
    return QRect(display.visiblePosition.value_or(display.bounds.topLeft()),
                 display.visibleSize.value_or(display.bounds.size()));
}

std::optional<QRect> pickWorkArea(const QList<QRect>& areas, QPoint point) {
    if (areas.isEmpty())
        return std::nullopt;
    for (const QRect& area : areas) {
        if (holds(area, point))
            return area;
    }
    return areas.first();
}

QPoint palettePositionOrigin(PalettePosition position, QSize size, const QRect& area) {
    const Anchors anchors = anchorsOf(position);
    return QPoint(placeOnAxis(anchors.horizontal, area.left(), area.width(), size.width()),
                  placeOnAxis(anchors.vertical, area.top(), area.height(), size.height()));
}

std::optional<DisplayInfo> displayContaining(const QList<DisplayInfo>& displays, std::optional<QPoint> point,
                                             std::optional<int> primaryIndex) {
    if (point) {
        for (const DisplayInfo& display : displays) {
            if (holds(display.bounds, *point))
                return display;
        }
    }
    // The index is checked against this very list, so a negative or too large one gives none
    // instead of an out-of-range access.
    if (primaryIndex && *primaryIndex >= 0 && *primaryIndex < displays.size())
        return displays.at(*primaryIndex);
    return std::nullopt;
}

QPoint centeredOrigin(QSize size, const QRect& area) {
    // A width of 1200 on an area 1000 wide starting at 0 gives -100, which is raised to 0.
    return QPoint(std::max(area.left(), area.left() + (area.width() - size.width()) / 2),
                  std::max(area.top(), area.top() + (area.height() - size.height()) / 2));
}
