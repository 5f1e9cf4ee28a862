#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The small icons the interface uses, drawn as vector shapes so that they
// look the same on every desktop (no icon theme needed) and take any role colour.
enum class AppIcon {
    search,
    openInFull,
    link,
    pin,
    sparkle,
    bolt,
    error,
    warning,
    chevronRight,
    // The full window's.
    pinOutline,
    chevronDown,
    settings,
    moreVertical,
    unfoldMore,
    unfoldLess,
    copy,
    arrowBack,
    timer,
    lock,
    history,
    listBullets,
    // The preferences pages' and the information dialogs'.
    close,
    trash,
    edit,
    plus,
    tune,
    keyboard,
    chart,
    document,
    paperclip,
    fileImport,
    refresh,
    eye,
    eyeOff,
    save,
    info,
    check,
    cloudOff,
    signal,
    book,
    globe,
    rocket,
    dropDown,
    lightbulb,
    move,
};

// Draws `icon` into `box` in `color`.
void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color);
// The icon as a QIcon of `size` logical pixels in `color`.
QIcon appIcon(AppIcon icon, const QColor& color, int size = 18);
