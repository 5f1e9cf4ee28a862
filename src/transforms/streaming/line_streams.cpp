/*
 * Numbers lines and counts characters, words and lines. The numbering stream only stores its input
 * while fed; its finish counts the lines, checks the size of the result and then writes it in
 * large blocks. The counting stream keeps running totals instead and writes its report at the end.
 * Both take valid UTF-8 in whole characters.
 */
#include "transforms/streaming/line_streams.h"

#include "core/utils/ecma_whitespace.h"
#include "transforms/output_limit.h"
#include "transforms/streaming/utf8_scan.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

class LineNumbersStream final : public StreamTransform {
public:
    void feed(std::string_view text, ByteSink&) override { m_input.append(text); }

    std::optional<std::string> finish(ByteSink& out) override {
        // Lines are line feeds plus one, so an empty input gets one numbered line, and so does the
        // empty text after a final line feed.
        std::size_t lines = 1;
        for (const char c : m_input)
            lines += c == '\n' ? 1 : 0;
        // Counts the digits of the highest number: 120 goes to 12 and then 1, which makes the
        // width 3.
        int width = 1;
        for (std::size_t rest = lines; rest >= 10; rest /= 10)
            ++width;
        const auto units = std::ptrdiff_t(utf8_text::utf16Length(m_input));
        // Each line gains its number and ". ", while the line feeds are already in units. For 120
        // lines that adds 120 * (3 + 2) = 600 UTF-16 units.
        const auto outputUnits = units + std::ptrdiff_t(lines) * (width + 2);
        if (outputUnits > transform_limits::outputLimit(units))
            return std::string(transform_limits::kOutputTooLarge);

        constexpr std::size_t kFlushAt = std::size_t(1) << 16;
        std::string block;
        block.reserve(kFlushAt + 64);
        char number[24];
        // Starts as blanks, which stand for zero, so the first step yields 1 padded on the left.
        // The 24 places are enough for a 64-bit count, which has at most 20 digits.
        std::fill_n(number, width, ' ');
        std::size_t start = 0;
        for (std::size_t line = 0; line < lines; ++line) {
            // Count up in place rather than format every number.
            for (int digit = width - 1;; --digit) {
                // A nine turns to zero and carries to the left: " 9" becomes "10". The carry
                // cannot leave the array, because width was taken from the last number reached.
                if (number[digit] == '9') {
                    number[digit] = '0';
                    continue;
                }
                number[digit] = number[digit] == ' ' ? '1' : char(number[digit] + 1);
                break;
            }
            if (line > 0)
                block.push_back('\n');
            block.append(number, std::size_t(width));
            block.append(". ", 2);
            std::size_t end = m_input.find('\n', start);
            if (end == std::string::npos)
                end = m_input.size();
            // A long line goes out in pieces, never doubled in the block.
            while (end - start > kFlushAt) {
                // Pieces are cut by bytes, so one character may be spread over two writes.
                block.append(m_input, start, kFlushAt);
                start += kFlushAt;
                out.write(block);
                block.clear();
            }
            block.append(m_input, start, end - start);
            // Steps over the line feed, which is written before the next number instead. After the
            // last line this may lie past the end of the input, but the loop is then over.
            start = end + 1;
            if (block.size() >= kFlushAt) {
                out.write(block);
                block.clear();
            }
        }
        out.write(block);
        return std::nullopt;
    }

private:
    std::string m_input;
};

// Counts code points, so an emoji made of one code point is one character, while "\r\n" is two.
class CountStream final : public StreamTransform {
public:
    void feed(std::string_view text, ByteSink&) override {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = p + text.size();
        while (p < end) {
            char32_t c = *p;
            int length = 1;
            if (c >= 0x80) {
                // The continuation bytes are read without a bound, which holds because a block
                // never ends inside a character.
                length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                c = length == 2   ? ((c & 0x1F) << 6) | (p[1] & 0x3F)
                    : length == 3 ? ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)
                                  : 0x10000; // outside the basic plane: never white space
            }
            p += length;
            ++m_characters;
            const bool space = c < 0x10000 && isEcmaWhitespace(c);
            m_whitespace += space ? 1 : 0;
            // A word is counted at its first character. m_inWord lasts between blocks, so a word
            // split by a cut is counted once.
            m_words += !space && !m_inWord ? 1 : 0;
            m_inWord = !space;
            m_lineFeeds += c == U'\n' ? 1 : 0;
        }
    }

    std::optional<std::string> finish(ByteSink& out) override {
        // Empty input has no lines here, unlike in the numbering stream; "a b\n" has 4 characters
        // and 2 lines.
        const std::int64_t lines = m_characters == 0 ? 0 : m_lineFeeds + 1;
        const std::string report = "Characters: " + std::to_string(m_characters) +
                                   "\nCharacters (no spaces): " + std::to_string(m_characters - m_whitespace) +
                                   "\nWords: " + std::to_string(m_words) + "\nLines: " + std::to_string(lines);
        out.write(report);
        return std::nullopt;
    }

private:
    std::int64_t m_characters = 0;
    std::int64_t m_whitespace = 0;
    std::int64_t m_words = 0;
    std::int64_t m_lineFeeds = 0;
    bool m_inWord = false;
};

} // namespace

std::unique_ptr<StreamTransform> makeLineNumbersStream() {
    return std::make_unique<LineNumbersStream>();
}

std::unique_ptr<StreamTransform> makeCountStream() {
    return std::make_unique<CountStream>();
}
