#pragma once

#include "desktop/palette_placement.h"

#include <QList>
#include <QPoint>
#include <optional>

// What the window service needs to know about the displays. Kept behind this
// interface so placement can be tested with made-up display layouts.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // Every display in the system's own order, in logical pixels.
    virtual QList<DisplayInfo> displays() const = 0;
    // The pointer in screen coordinates; none when it cannot be read.
    virtual std::optional<QPoint> pointerPosition() const = 0;
    // Index into displays() of the primary display; none when unknown.
    virtual std::optional<int> primaryDisplayIndex() const = 0;
};

// The toolkit's view of the displays (QScreen, QCursor).
class QtScreenInfo final : public ScreenInfo {
public:
    QList<DisplayInfo> displays() const override;
    std::optional<QPoint> pointerPosition() const override;
    std::optional<int> primaryDisplayIndex() const override;
};
