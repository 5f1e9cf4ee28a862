#pragma once

// ECMAScript white space and line terminators (what String.prototype.trim and
// \s take away), for one UTF-16 code unit or code point. Free of Qt.
constexpr bool isEcmaWhitespace(char32_t c) {
    switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}
