#pragma once

#include "desktop/screen_info.h"

// A display layout made up by the test. An unset pointer stands for a pointer
// position the system could not read.
class FakeScreenInfo final : public ScreenInfo {
public:
    QList<DisplayInfo> displayList;
    std::optional<QPoint> pointer;
    std::optional<int> primary = 0;

    QList<DisplayInfo> displays() const override { return displayList; }
    std::optional<QPoint> pointerPosition() const override { return pointer; }
    std::optional<int> primaryDisplayIndex() const override { return primary; }
};
