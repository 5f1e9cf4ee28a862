/*
 * Picks the source at compile time: the portal on Unix other than macOS, elsewhere one without a
 * preference.
 */
#include "platform/desktop_color_scheme.h"

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include "platform/portal_color_scheme.h"
#endif

std::unique_ptr<DesktopColorScheme> DesktopColorScheme::forPlatform() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return std::make_unique<PortalColorScheme>();
#else
    return std::make_unique<NoDesktopColorScheme>();
#endif
}
