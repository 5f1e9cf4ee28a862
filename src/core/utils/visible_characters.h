#pragma once

#include <QChar>
#include <QString>

// Appends `c` as something visible and inert for one-line previews of the
// user's text: a tab as a space, other control characters as their control
// pictures (␀, ␁, …, ␡), C1 controls and direction overrides or isolates as
// U+FFFD, so that stored or captured text cannot hide itself or turn a row
// around. Everything else is appended as it is.
inline void appendVisibleCharacter(QString& out, QChar c) {
    const char16_t u = c.unicode();
    if (u == u'\t')
        out += QChar(u' ');
    else if (u < 0x20)
        out += QChar(char16_t(0x2400 + u));
    else if (u == 0x7F)
        out += QChar(0x2421);
    else if ((u >= 0x80 && u < 0xA0) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
        out += QChar(0xFFFD);
    else
        out += c;
}
