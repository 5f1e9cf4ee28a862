/*
 * Converts between UTF-8 bytes and UTF-16 code units with plain loops that append to the caller's
 * buffer. Both directions grow the buffer once to its worst case, write through a raw pointer and
 * then cut it back to what was written. Decoding checks nothing, so its input must have passed
 * `scan`; encoding takes any UTF-16, paired or not.
 */
#include "transforms/streaming/utf8_text.h"

#include <cstdint>

namespace utf8_text {

void appendDecoded(QString& out, std::string_view validUtf8) {
    const qsizetype offset = out.size();
    out.resize(offset + qsizetype(validUtf8.size())); // never fewer code units than bytes
    // Taken only after the resize, which may move the buffer.
    char16_t* const start = reinterpret_cast<char16_t*>(out.data()) + offset;
    char16_t* o = start;
    const auto* p = reinterpret_cast<const unsigned char*>(validUtf8.data());
    const auto* const end = p + validUtf8.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *o++ = lead;
            ++p;
        } else if (lead < 0xE0) {
            *o++ = char16_t(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (lead < 0xF0) {
            *o++ = char16_t(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            // For example F0 9F 98 80 gives 0x1F000 | 0x600 = U+1F600, stored as the pair D83D
            // DE00.
            const char32_t codePoint =
                (char32_t(lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *o++ = QChar::highSurrogate(codePoint);
            *o++ = QChar::lowSurrogate(codePoint);
            p += 4;
        }
    }
    out.resize(offset + (o - start));
}

QString decoded(std::string_view validUtf8) {
    QString text;
    appendDecoded(text, validUtf8);
    return text;
}

void appendEncoded(std::string& out, QStringView text) {
    const std::size_t offset = out.size();
    // Three bytes per code unit is the worst case: a surrogate pair needs four bytes for its two
    // units.
    out.resize(offset + std::size_t(text.size()) * 3);
    char* const start = out.data() + offset;
    char* o = start;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            // An encoded surrogate would not be strict UTF-8, so a lone one is written as EF BF
            // BD.
            if (QChar::isSurrogate(c))
                c = 0xFFFD;
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(offset + std::size_t(o - start));
}

} // namespace utf8_text
