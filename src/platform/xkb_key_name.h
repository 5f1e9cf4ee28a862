#pragma once

#include <QString>

// The name of a keysym as xkbcommon spells it, which is also how GTK
// accelerators and the desktop portal's shortcut triggers name keys; the
// page keys by their current names (Page_Up, Page_Down) rather than the older
// aliases xkbcommon answers first. Empty for no symbol or an unknown one.
QString xkbKeysymName(quint32 keysym);
