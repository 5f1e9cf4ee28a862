/*
 * Encodes and decodes Base64 and percent-escapes block by block, with the same total output
 * wherever the input is cut between characters. Both encoders turn a block into characters in a
 * member buffer and write it at once; the Base64 one carries up to two bytes over to the next
 * block. The decoders only gather bytes and a lasting failure flag while they are fed, and finish
 * decides: an open group or escape, or a result that is not UTF-8, also becomes the error text.
 */
#include "transforms/streaming/encoding_streams.h"

#include "core/utils/ecma_whitespace.h"
#include "core/utils/hex_digits.h"
#include "transforms/streaming/base64_blocks.h"
#include "transforms/streaming/utf8_scan.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr char kBase64Error[] = "[Error: invalid Base64 input]";
constexpr char kUrlError[] = "[Error: invalid URL-encoded input]";

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexUpper[] = "0123456789ABCDEF";

// The code point of the character starting at `p` (valid UTF-8) and its length.
char32_t decodeOne(const unsigned char* p, int& length) {
    // The lead byte alone picks the length and no bound is checked, so the whole character must be
    // in the block. For E2 82 AC the parts 0x2, 0x02 and 0x2C join into 0x20AC.
    if (p[0] < 0x80) {
        length = 1;
        return p[0];
    }
    if (p[0] < 0xE0) {
        length = 2;
        return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    }
    if (p[0] < 0xF0) {
        length = 3;
        return (char32_t(p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    length = 4;
    return (char32_t(p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
}

bool isWhitespace(char32_t codePoint) {
    return isEcmaWhitespace(codePoint);
}

// Three bytes make four characters, so the one or two bytes left at the end of a block wait in
// m_pending until the next block completes them or finish pads them.
class Base64EncodeStream final : public StreamTransform {
public:
    void feed(std::string_view text, ByteSink& out) override {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t n = text.size();
        m_buffer.clear();
        // Tops up a group begun in an earlier block. Afterwards either that group is full or the
        // block is used up, so the tail loop below cannot write past m_pending.
        while (m_pendingCount > 0 && m_pendingCount < 3 && n > 0) {
            m_pending[m_pendingCount++] = *p++;
            --n;
        }
        // The size must be exact, because the code below writes through a bare pointer. With two
        // bytes pending and five fed, one completes the group and four remain: 4 / 3 + 1 = 2
        // groups, or 8 characters.
        const std::size_t groups = n / 3 + (m_pendingCount == 3 ? 1 : 0);
        m_buffer.resize(groups * 4);
        char* o = m_buffer.data();
        if (m_pendingCount == 3) {
            o = putGroup(o, m_pending[0], m_pending[1], m_pending[2]);
            m_pendingCount = 0;
        }
        const std::size_t whole = n / 3 * 3;
        // The count taken is a multiple of three, so i / 3 * 4 characters are already in place.
        // When it is 0, the loops below do all the work.
        std::size_t i = encodeBase64Blocks(p, whole, o);
        o += i / 3 * 4;
        // Six bytes at a time through one eight-byte load: eight characters,
        // four table look-ups, one store.
        for (; std::endian::native == std::endian::little && i + 8 <= whole; i += 6) {
            // Eight bytes are read but six are used, hence the loop's bound of i + 8 <= whole. The
            // copy through memcpy allows any alignment of p.
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // A little-endian load puts the first byte lowest. The swap moves it to the top and
            // the shift drops the two extra bytes, leaving 48 bits, which are four 12-bit table
            // indexes.
            word = __builtin_bswap64(word) >> 16; // the six bytes, first one highest
            const auto& table = pairs();
            std::uint16_t quarters[4];
            std::memcpy(&quarters[0], table[(word >> 36) & 0xFFF].data(), 2);
            std::memcpy(&quarters[1], table[(word >> 24) & 0xFFF].data(), 2);
            std::memcpy(&quarters[2], table[(word >> 12) & 0xFFF].data(), 2);
            std::memcpy(&quarters[3], table[word & 0xFFF].data(), 2);
            std::memcpy(o, quarters, 8);
            o += 8;
        }
        // Takes the groups too close to the end for an eight-byte load, and on a big-endian
        // machine whatever the block encoder left.
        for (; i < whole; i += 3)
            o = putGroup(o, p[i], p[i + 1], p[i + 2]);
        for (std::size_t i = whole; i < n; ++i)
            m_pending[m_pendingCount++] = p[i];
        out.write(m_buffer);
    }

    std::optional<std::string> finish(ByteSink& out) override {
        if (m_pendingCount == 0)
            return std::nullopt;
        // Absent bytes count as zero bits. A lone "M" (0x4D) gives 0x4D0000, whose first two
        // six-bit values are 19 and 16, so "TQ==" is written; with two bytes the third value
        // carries data and one "=" is enough.
        const std::uint32_t group =
            (std::uint32_t(m_pending[0]) << 16) | (m_pendingCount > 1 ? std::uint32_t(m_pending[1]) << 8 : 0);
        char last[4] = {kBase64Alphabet[group >> 18], kBase64Alphabet[(group >> 12) & 0x3F],
                        m_pendingCount > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=', '='};
        out.write(std::string_view(last, 4));
        m_pendingCount = 0;
        return std::nullopt;
    }

private:
    // Two output characters for every 12 bits, looked up at once.
    static const std::array<std::array<char, 2>, 4096>& pairs() {
        // Built on first use and shared by all encoders; the language makes the initialisation of
        // a local static happen once even with several threads.
        static const std::array<std::array<char, 2>, 4096> table = [] {
            std::array<std::array<char, 2>, 4096> built{};
            for (std::size_t v = 0; v < built.size(); ++v)
                built[v] = {kBase64Alphabet[v >> 6], kBase64Alphabet[v & 0x3F]};
            return built;
        }();
        return table;
    }

    static char* putGroup(char* o, unsigned char a, unsigned char b, unsigned char c) {
        // "Man" gives 0x4D616E: the upper 12 bits, 0x4D6, look up "TW" and the lower 12, 0x16E,
        // look up "Fu".
        const std::uint32_t group = (std::uint32_t(a) << 16) | (std::uint32_t(b) << 8) | c;
        const auto& table = pairs();
        std::memcpy(o, table[group >> 12].data(), 2);
        std::memcpy(o + 2, table[group & 0xFFF].data(), 2);
        return o + 4;
    }

    // A member rather than a local, so that its capacity is reused from block to block.
    std::string m_buffer;
    unsigned char m_pending[3] = {};
    int m_pendingCount = 0;
};

// Base64 text with white space around it (Unicode white space included) and
// none inside; the last group may end in "=" or "==". The standard and the
// URL-safe alphabet both decode.
class Base64DecodeStream final : public StreamTransform {
public:
    // Whole groups take the fast path; white space, padding and groups split between blocks go
    // through the loop one character at a time. The quad, padding and flags are members, so a
    // block may end at any point of a group. After a failure later blocks are skipped.
    void feed(std::string_view text, ByteSink&) override {
        // Valid entries are 0 to 63 and the rest -1, so the sign alone tells whether a byte
        // belongs to an alphabet.
        static const std::array<std::int8_t, 256> values = [] {
            std::array<std::int8_t, 256> table{};
            table.fill(-1);
            for (int k = 0; k < 64; ++k)
                table[std::size_t(kBase64Alphabet[k])] = std::int8_t(k);
            table['-'] = 62;
            table['_'] = 63;
            return table;
        }();
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = p + text.size();
        while (p < end && !m_failed) {
            // Between groups and before any white space or padding, whole
            // groups of four alphabet characters decode at once.
            if (m_quadSize == 0 && m_padding == 0 && !m_afterContent && end - p >= 4)
                p = decodeWholeGroups(p, end, values);
            // The fast path may have used up the block, and decodeOne must not read at its end.
            if (p == end)
                break;
            int length = 1;
            const char32_t c = decodeOne(p, length);
            p += length;
            if (isWhitespace(c)) {
                // Leading white space leaves the flag false. After content it becomes true, even
                // in the middle of a group, and the next character that is not white space fails
                // the input.
                m_afterContent = m_started;
                continue;
            }
            m_started = true;
            if (m_afterContent || m_padding == 2 || (m_padding == 1 && c != U'=')) {
                m_failed = true; // white space inside, or something after the padding
                break;
            }
            if (c == U'=') {
                // Padding fills the last one or two places of the final group.
                if (m_quadSize < 2) {
                    // One character carries six bits, less than a byte, so padding cannot start
                    // before the third place.
                    m_failed = true;
                    break;
                }
                ++m_padding;
                // A pad holds its place as six zero bits, so the group is put together like any
                // other and the surplus bytes are cut off below.
                m_quad[m_quadSize++] = 0;
            } else {
                // The bound keeps larger code points from indexing past the table.
                const int value = c < 128 ? values[c] : -1;
                if (value < 0) {
                    m_failed = true;
                    break;
                }
                m_quad[m_quadSize++] = std::uint8_t(value);
            }
            if (m_quadSize == 4) {
                const std::uint32_t group = (std::uint32_t(m_quad[0]) << 18) | (std::uint32_t(m_quad[1]) << 12) |
                                            (std::uint32_t(m_quad[2]) << 6) | m_quad[3];
                const char bytes[3] = {char(group >> 16), char(group >> 8), char(group)};
                // "TQ==" has two pads and yields 3 - 2 = 1 byte; "TWE=" has one and yields 2.
                m_decoded.append(bytes, std::size_t(3 - m_padding));
                m_quadSize = 0;
                if (m_padding > 0)
                    m_padding = 2; // the group is closed: nothing but white space may follow
            }
        }
    }

    std::optional<std::string> finish(ByteSink& out) override {
        // A group still open here means the length was wrong, as in "TWF" or "TQ=". UTF-8 can be
        // checked only now, since a character's bytes may come from different groups.
        if (m_failed || m_quadSize != 0 || !utf8_text::isValid(m_decoded))
            return kBase64Error;
        out.write(m_decoded);
        return std::nullopt;
    }

private:
    // Decodes groups of four alphabet characters from `p` until one holds
    // anything else; answers where it stopped.
    const unsigned char* decodeWholeGroups(const unsigned char* p, const unsigned char* end,
                                           const std::array<std::int8_t, 256>& values) {
        // Leading white space comes here once per character: it must cost
        // nothing but this look.
        if ((values[p[0]] | values[p[1]] | values[p[2]] | values[p[3]]) < 0)
            return p;
        const std::size_t before = m_decoded.size();
        // Grows once to the most the remaining text can give, then trims to what was written. Ten
        // characters left reserve 10 / 4 * 3 = 6 bytes.
        m_decoded.resize(before + std::size_t(end - p) / 4 * 3);
        char* o = m_decoded.data() + before;
        for (; end - p >= 4; p += 4) {
            const int a = values[p[0]];
            const int b = values[p[1]];
            const int c = values[p[2]];
            const int d = values[p[3]];
            // One negative value makes the whole OR negative, so a single test covers four
            // look-ups. The group is left unread for the slow path, which starts on a character
            // boundary because only ASCII was passed.
            if ((a | b | c | d) < 0)
                break;
            const std::uint32_t group =
                (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
            o[0] = char(group >> 16);
            o[1] = char(group >> 8);
            o[2] = char(group);
            o += 3;
            m_started = true;
        }
        m_decoded.resize(std::size_t(o - m_decoded.data()));
        return p;
    }

    std::string m_decoded;
    std::uint8_t m_quad[4] = {};
    int m_quadSize = 0;
    int m_padding = 0; // 0 none yet, 1 inside the padding, 2 the padded group is complete
    // Set by the first character that is not white space; it separates leading white space from
    // the kind that ends the content.
    bool m_started = false;
    bool m_afterContent = false;
    bool m_failed = false;
};

// Works on single bytes and keeps no state between blocks: the two bytes of "é", C3 A9, become
// "%C3%A9".
class UrlEncodeStream final : public StreamTransform {
public:
    void feed(std::string_view text, ByteSink& out) override {
        static const std::array<bool, 256> keep = [] {
            std::array<bool, 256> table{};
            for (int c = 0; c < 256; ++c)
                table[std::size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            for (const char c : std::string_view("-_.!~*'()"))
                table[static_cast<unsigned char>(c)] = true;
            return table;
        }();
        // Three characters per byte is the worst case, with every byte escaped. The buffer's
        // unused end holds leftovers, so only the part up to o is written.
        m_buffer.resize(text.size() * 3);
        char* o = m_buffer.data();
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (keep[byte]) {
                *o++ = c;
            } else {
                *o++ = '%';
                *o++ = kHexUpper[byte >> 4];
                *o++ = kHexUpper[byte & 0xF];
            }
        }
        out.write(std::string_view(m_buffer.data(), std::size_t(o - m_buffer.data())));
    }

    std::optional<std::string> finish(ByteSink&) override { return std::nullopt; }

private:
    std::string m_buffer;
};

// ASCII text with %XX escapes; "+" stays "+"; the bytes must form UTF-8.
class UrlDecodeStream final : public StreamTransform {
public:
    // m_escapeDigits and m_high outlive the call, so an escape may be split between blocks: "%4"
    // and then "1" still give 4 * 16 + 1 = 65, "A".
    void feed(std::string_view text, ByteSink&) override {
        for (const char c : text) {
            if (m_failed)
                return;
            const auto byte = static_cast<unsigned char>(c);
            // Raw bytes beyond ASCII are refused even when they form valid UTF-8; such characters
            // must come as escapes.
            if (byte >= 0x80) {
                m_failed = true;
            } else if (m_escapeDigits > 0) {
                const int digit = hexDigitValue(byte);
                if (digit < 0) {
                    m_failed = true;
                } else if (m_escapeDigits == 1) {
                    m_high = digit;
                    m_escapeDigits = 2;
                } else {
                    m_decoded.push_back(char(m_high * 16 + digit));
                    m_escapeDigits = 0;
                }
            } else if (byte == '%') {
                m_escapeDigits = 1;
            } else {
                m_decoded.push_back(c);
            }
        }
    }

    std::optional<std::string> finish(ByteSink& out) override {
        // An input that ends inside an escape, such as "%4", fails here. Each escape gives one
        // byte of a character, so UTF-8 is checked on the whole result.
        if (m_failed || m_escapeDigits > 0 || !utf8_text::isValid(m_decoded))
            return kUrlError;
        out.write(m_decoded);
        return std::nullopt;
    }

private:
    std::string m_decoded;
    int m_escapeDigits = 0; // 1: a "%" was read, 2: and its first digit
    int m_high = 0;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<StreamTransform> makeBase64EncodeStream() {
    return std::make_unique<Base64EncodeStream>();
}

std::unique_ptr<StreamTransform> makeBase64DecodeStream() {
    return std::make_unique<Base64DecodeStream>();
}

std::unique_ptr<StreamTransform> makeUrlEncodeStream() {
    return std::make_unique<UrlEncodeStream>();
}

std::unique_ptr<StreamTransform> makeUrlDecodeStream() {
    return std::make_unique<UrlDecodeStream>();
}
