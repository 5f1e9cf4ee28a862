/*
 * Queries Qt for screens and pointer on every call and caches nothing. The primary index follows
 * the order of QGuiApplication::screens(), so it matches an earlier display list only while the
 * screens are unchanged.
 */
#include "desktop/screen_info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QList<DisplayInfo> QtScreenInfo::displays() const {
    QList<DisplayInfo> result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    result.reserve(screens.size());
    for (const QScreen* screen : screens) {
        const QRect available = screen->availableGeometry();
        DisplayInfo display{screen->geometry(), std::nullopt, std::nullopt};
        // An empty available area means the platform did not report one.
        if (available.isValid() && !available.isEmpty()) {
            // Both parts are set together or not at all, so a work area never mixes available and
            // full geometry.
            display.visiblePosition = available.topLeft();
            display.visibleSize = available.size();
        }
        result.append(display);
    }
    return result;
}

std::optional<QPoint> QtScreenInfo::pointerPosition() const {
    if (QGuiApplication::screens().isEmpty())
        return std::nullopt;
    return QCursor::pos();
}

std::optional<int> QtScreenInfo::primaryDisplayIndex() const {
    const qsizetype index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    // indexOf answers -1 when the primary screen is null or not in the list.
    if (index < 0)
        return std::nullopt;
    return static_cast<int>(index);
}
