#pragma once

#include <QColor>
#include <QIcon>

// Outline icons of the settings pages and the information dialogs, drawn as
// vector shapes like the palette's icons so that no icon theme is needed.
enum class LineIcon {
    close,
    refresh,
    eye,
    eyeOff,
    save,
    trash,
    info,
    check,
    cloudOff,
    edit,
    signal,
    book,
    globe,
    rocket,
    lock,
    dropDown,
    lightbulb,
    move,
};

// The icon as a QIcon of `size` logical pixels in `color`.
QIcon lineIcon(LineIcon icon, const QColor& color, int size = 18);
