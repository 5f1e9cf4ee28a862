#pragma once

#include "core/models/app_settings.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <optional>

class ScreenInfo;
class WindowHints;

// Gives the application's single window one of its two shapes and shows or
// hides it. The palette shape is a small frameless window that stays above all
// others, has no taskbar button and sits at the configured place on the work
// area of the display under the pointer; the full-window shape is an ordinary
// titled window of 1000 x 700 centred on that display.
//
// Every call completes its window steps before it returns: the toolkit applies
// flags, geometry and visibility synchronously from our side, so callers have
// nothing to wait for.
class WindowService final {
public:
    // `window` is the root window; `screens` and `hints` must outlive the service.
    WindowService(QWidget& window, const ScreenInfo& screens, WindowHints& hints);

    // Palette shape at the placement for `position`, shown and focused.
    // `userActionTime` is the window-system time of the key press that asked
    // for the palette; with it the window manager hands the keyboard over.
    void showPalette(PalettePosition position, const PaletteSize& size,
                     std::optional<quint32> userActionTime = std::nullopt);
    // Full-window shape, centred, shown and focused. The palette's minimum
    // size stays in force.
    void showFullWindow();
    void hideWindow();
    // Shows the window in its current shape and gives it the focus.
    void showWindow();
    bool isVisible() const;

    // Whether the window currently has the palette's shape: true after
    // showPalette, false after showFullWindow, initially false.
    bool inPaletteLayout() const { return m_inPaletteLayout; }

    // Where the palette of `size` goes for `position`; none when the displays
    // or the pointer could not be read (the caller then centres it).
    std::optional<QPoint> paletteOrigin(PalettePosition position, QSize size) const;

private:
    // The work area of the display under the pointer (primary when none).
    std::optional<QRect> _centringArea() const;
    void _showAndFocus();

    QPointer<QWidget> m_window;
    const ScreenInfo& m_screens;
    WindowHints& m_hints;
    bool m_inPaletteLayout = false;
};
