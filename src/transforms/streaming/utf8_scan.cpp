#include "transforms/streaming/utf8_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace utf8_text {

Scan scan(std::string_view bytes) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = begin + bytes.size();
    const auto* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            // Plain ASCII, eight bytes at a time; the first byte that is not
            // ASCII is found from the word's high bits.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                const std::uint64_t high = word & 0x8080808080808080ULL;
                if (high != 0) {
                    if constexpr (std::endian::native == std::endian::little)
                        p += __builtin_ctzll(high) / 8; // the lowest set bit is in the first byte
                    break;
                }
                p += 8;
            }
            while (p < end && *p < 0x80)
                ++p;
            continue;
        }
        const unsigned char lead = *p;
        int length = 0;
        unsigned char low = 0x80; // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return {std::size_t(p - begin), true};
        }
        const std::ptrdiff_t available = end - p;
        for (int k = 1; k < length; ++k) {
            if (k >= available)
                return {std::size_t(p - begin), false}; // cut off: more bytes may finish it
            const unsigned char byte = p[k];
            const bool fits = k == 1 ? byte >= low && byte <= high : (byte & 0xC0) == 0x80;
            if (!fits)
                return {std::size_t(p - begin), true};
        }
        p += length;
    }
    return {bytes.size(), false};
}

std::size_t utf16Length(std::string_view validUtf8) {
    std::size_t units = 0;
    for (const char c : validUtf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80 ? 1 : 0; // a character starts here
        units += byte >= 0xF0 ? 1 : 0;          // outside the basic plane: a surrogate pair
    }
    return units;
}

} // namespace utf8_text
