#include "desktop/window_service.h"

#include "desktop/palette_placement.h"
#include "desktop/screen_info.h"
#include "platform/window_hints.h"

#include <QWindow>
#include <cmath>

namespace {

// Frameless, above all others, utility type (no taskbar button on most
// systems). Qt::Tool implies Qt::Window.
constexpr Qt::WindowFlags kPaletteFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
// A plain top-level window: Qt adds the title bar and its buttons itself.
constexpr Qt::WindowFlags kFullWindowFlags = Qt::Window;

QSize toPixels(const PaletteSize& size) {
    return QSize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
}

} // namespace

WindowService::WindowService(QWidget& window, const ScreenInfo& screens, WindowHints& hints)
    : m_window(&window), m_screens(screens), m_hints(hints) {}

void WindowService::showPalette(PalettePosition position, const PaletteSize& paletteSize,
                                std::optional<quint32> userActionTime) {
    if (!m_window)
        return;
    QWidget& window = *m_window;
    const QSize size = toPixels(paletteSize);

    window.hide();
    window.setMinimumSize(kPaletteMinimumSize);
    // The flags go first: changing the window type can replace the native
    // window, which must not undo the geometry set below.
    window.setWindowFlags(kPaletteFlags);
    if (const std::optional<QPoint> origin = paletteOrigin(position, size)) {
        window.setGeometry(QRect(*origin, size));
    } else {
        if (const std::optional<QRect> area = _centringArea())
            window.setGeometry(QRect(centeredOrigin(size, *area), size));
        else
            window.resize(size);
    }
    // The hints need the native window, which winId() creates when missing.
    window.winId();
    if (QWindow* handle = window.windowHandle()) {
        m_hints.setKeepAbove(*handle, true);
        m_hints.setSkipTaskbar(*handle, true);
        if (userActionTime)
            m_hints.setUserActionTime(*handle, *userActionTime);
    }
    m_inPaletteLayout = true;
    _showAndFocus();
    // Said again once shown: a window manager may drop states written while
    // the window was hidden (see WindowHints).
    if (QWindow* handle = window.windowHandle()) {
        m_hints.setKeepAbove(*handle, true);
        m_hints.setSkipTaskbar(*handle, true);
        if (userActionTime)
            m_hints.activateForUserAction(*handle, *userActionTime);
    }
}

void WindowService::showFullWindow() {
    if (!m_window)
        return;
    QWidget& window = *m_window;

    window.hide();
    window.setWindowFlags(kFullWindowFlags);
    window.winId();
    if (QWindow* handle = window.windowHandle()) {
        m_hints.setKeepAbove(*handle, false);
        m_hints.setSkipTaskbar(*handle, false);
    }
    // Placed by its client area: the frame's size is not known before the
    // window manager has framed the window, so centring the frame would
    // depend on what the previous shape left behind.
    if (const std::optional<QRect> area = _centringArea())
        window.setGeometry(QRect(centeredOrigin(kFullWindowSize, *area), kFullWindowSize));
    else
        window.resize(kFullWindowSize);
    m_inPaletteLayout = false;
    _showAndFocus();
    if (QWindow* handle = window.windowHandle()) {
        m_hints.setKeepAbove(*handle, false);
        m_hints.setSkipTaskbar(*handle, false);
    }
}

void WindowService::hideWindow() {
    if (m_window)
        m_window->hide();
}

void WindowService::showWindow() {
    if (m_window)
        _showAndFocus();
}

bool WindowService::isVisible() const {
    return m_window && m_window->isVisible();
}

std::optional<QPoint> WindowService::paletteOrigin(PalettePosition position, QSize size) const {
    const std::optional<QPoint> pointer = m_screens.pointerPosition();
    if (!pointer)
        return std::nullopt;
    QList<QRect> areas;
    for (const DisplayInfo& display : m_screens.displays())
        areas.append(workAreaOf(display));
    const std::optional<QRect> area = pickWorkArea(areas, *pointer);
    if (!area)
        return std::nullopt;
    return palettePositionOrigin(position, size, *area);
}

std::optional<QRect> WindowService::_centringArea() const {
    const std::optional<DisplayInfo> display =
        displayContaining(m_screens.displays(), m_screens.pointerPosition(), m_screens.primaryDisplayIndex());
    if (!display)
        return std::nullopt;
    return workAreaOf(*display);
}

void WindowService::_showAndFocus() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
