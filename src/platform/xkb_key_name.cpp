/*
 * Asks libxkbcommon for a keysym's name, answering the two page keys itself.
 */
#include "platform/xkb_key_name.h"

#include <xkbcommon/xkbcommon.h>

QString xkbKeysymName(quint32 keysym) {
    if (keysym == XKB_KEY_NoSymbol)
        return {};
    if (keysym == XKB_KEY_Page_Up)
        return QStringLiteral("Page_Up");
    if (keysym == XKB_KEY_Page_Down)
        return QStringLiteral("Page_Down");
    char buffer[64] = {};
    const int length = xkb_keysym_get_name(keysym, buffer, sizeof(buffer));
    // A length of 64 or more means the name was cut short, so it counts as unknown.
    if (length <= 0 || length >= int(sizeof(buffer)))
        return {};
    return QString::fromLatin1(buffer, length);
}
