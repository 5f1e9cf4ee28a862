#include "transforms/streaming/base64_blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace {

// 12 bytes (in the low three quarters of a 16-byte load) to 16 characters:
// the bytes are spread so that every 32-bit lane holds one 3-byte group,
// each group's four 6-bit values are moved into bytes of their own with two
// multiplications, and the values become characters by adding an offset
// looked up from their range (A-Z, a-z, 0-9, '+', '/').
__attribute__((target("ssse3"))) std::size_t encodeWithShuffles(const unsigned char* in, std::size_t size, char* out) {
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i highMask = _mm_set1_epi32(0x0fc0fc00);
    const __m128i highShift = _mm_set1_epi32(0x04000040);
    const __m128i lowMask = _mm_set1_epi32(0x003f03f0);
    const __m128i lowShift = _mm_set1_epi32(0x01000010);
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    std::size_t done = 0;
    for (; done + 16 <= size; done += 12) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        bytes = _mm_shuffle_epi8(bytes, spread);
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(bytes, highMask), highShift);
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(bytes, lowMask), lowShift);
        const __m128i values = _mm_or_si128(high, low);
        // Range of each value: 0 for A-Z (forced to 13), 1 for a-z, 2-11 for
        // the digits, 12 for '+', 13 for '/'.
        __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
        const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
        range = _mm_or_si128(range, _mm_and_si128(upper, _mm_set1_epi8(13)));
        const __m128i characters = _mm_add_epi8(_mm_shuffle_epi8(offsets, range), values);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), characters);
        out += 16;
    }
    return done;
}

} // namespace

std::size_t encodeBase64Blocks(const unsigned char* in, std::size_t size, char* out) {
    static const bool hasShuffles = __builtin_cpu_supports("ssse3");
    return hasShuffles ? encodeWithShuffles(in, size, out) : 0;
}

#else

std::size_t encodeBase64Blocks(const unsigned char*, std::size_t, char*) {
    return 0;
}

#endif
