#pragma once

#include <cstddef>
#include <string_view>

// The value of one hexadecimal digit (either case), or -1.
constexpr int hexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}

// The UTF-16 code unit of a JSON "\uXXXX" escape starting at `at` (the
// backslash), or -1.
constexpr int jsonEscapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigitValue(static_cast<unsigned char>(text[i]));
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}
