#include "transforms/streaming/text_streams.h"

#include "core/utils/ecma_text.h"
#include "transforms/streaming/utf8_text.h"
#include "transforms/transform_limits.h"

#include <algorithm>
#include <string>

namespace {

template <typename Safe> std::size_t afterLast(std::string_view text, Safe&& safe) {
    for (std::size_t i = text.size(); i > 0; --i) {
        if (safe(static_cast<unsigned char>(text[i - 1])))
            return i;
    }
    return 0;
}

class ChunkedStream final : public StreamTransform {
public:
    ChunkedStream(TransformDefinition::ApplyFunction apply, CutRule rule) : m_apply(std::move(apply)), m_rule(rule) {}

    void feed(std::string_view text, ByteSink& out) override {
        const std::size_t cut = m_rule(text);
        if (cut == 0) {
            m_held.append(text);
            return;
        }
        if (m_held.empty()) {
            writeTransformed(text.substr(0, cut), out);
        } else {
            m_held.append(text.substr(0, cut));
            writeTransformed(m_held, out);
        }
        m_held.assign(text.substr(cut));
    }

    std::optional<QString> finish(ByteSink& out) override {
        if (!m_held.empty() || !m_wroteAny)
            writeTransformed(m_held, out); // the empty input too, for a function that writes something for it
        m_held.clear();
        return std::nullopt;
    }

private:
    void writeTransformed(std::string_view piece, ByteSink& out) {
        m_wroteAny = true;
        const LocalResult result = m_apply(utf8_text::decoded(piece));
        m_encoded.clear();
        utf8_text::appendEncoded(m_encoded, result.text);
        out.write(m_encoded);
    }

    TransformDefinition::ApplyFunction m_apply;
    CutRule m_rule;
    std::string m_held;
    std::string m_encoded;
    bool m_wroteAny = false;
};

class LineNumbersStream final : public StreamTransform {
public:
    void feed(std::string_view text, ByteSink&) override { m_input.append(text); }

    std::optional<QString> finish(ByteSink& out) override {
        std::size_t lines = 1;
        for (const char c : m_input)
            lines += c == '\n' ? 1 : 0;
        int width = 1;
        for (std::size_t rest = lines; rest >= 10; rest /= 10)
            ++width;
        const auto units = qsizetype(utf8_text::utf16Length(m_input));
        const auto outputUnits = units + qsizetype(lines) * (width + 2);
        if (outputUnits > transform_limits::outputLimit(units))
            return transform_limits::outputTooLargeText();

        constexpr std::size_t kFlushAt = std::size_t(1) << 16;
        std::string block;
        block.reserve(kFlushAt + 64);
        char number[24];
        std::fill_n(number, width, ' ');
        std::size_t start = 0;
        for (std::size_t line = 0; line < lines; ++line) {
            // Count up in place rather than format every number.
            for (int digit = width - 1;; --digit) {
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
                block.append(m_input, start, kFlushAt);
                start += kFlushAt;
                out.write(block);
                block.clear();
            }
            block.append(m_input, start, end - start);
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

class CountStream final : public StreamTransform {
public:
    void feed(std::string_view text, ByteSink&) override {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = p + text.size();
        while (p < end) {
            char32_t c = *p;
            int length = 1;
            if (c >= 0x80) {
                length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                c = length == 2   ? ((c & 0x1F) << 6) | (p[1] & 0x3F)
                    : length == 3 ? ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)
                                  : 0x10000; // outside the basic plane: never white space
            }
            p += length;
            ++m_characters;
            const bool space = c < 0x10000 && isEcmaWhitespace(char16_t(c));
            m_whitespace += space ? 1 : 0;
            m_words += !space && !m_inWord ? 1 : 0;
            m_inWord = !space;
            m_lineFeeds += c == U'\n' ? 1 : 0;
        }
    }

    std::optional<QString> finish(ByteSink& out) override {
        const qint64 lines = m_characters == 0 ? 0 : m_lineFeeds + 1;
        const QString report = QStringLiteral("Characters: %1\nCharacters (no spaces): %2\nWords: %3\nLines: %4")
                                   .arg(m_characters)
                                   .arg(m_characters - m_whitespace)
                                   .arg(m_words)
                                   .arg(lines);
        const QByteArray bytes = report.toUtf8();
        out.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return std::nullopt;
    }

private:
    qint64 m_characters = 0;
    qint64 m_whitespace = 0;
    qint64 m_words = 0;
    qint64 m_lineFeeds = 0;
    bool m_inWord = false;
};

} // namespace

namespace cut_rules {

std::size_t anywhere(std::string_view text) {
    return text.size();
}

std::size_t afterLineFeed(std::string_view text) {
    const std::size_t at = text.rfind('\n');
    return at == std::string_view::npos ? 0 : at + 1;
}

std::size_t afterCaseNeutral(std::string_view text) {
    // An ASCII character that is neither a letter nor one that case mapping
    // looks through (the apostrophe, full stop, colon, circumflex and grave
    // accent): the final-sigma rule of a Greek word never reaches across it.
    return afterLast(text, [](unsigned char c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return c < 0x80 && !letter && c != '\'' && c != '.' && c != ':' && c != '^' && c != '`';
    });
}

std::size_t afterNonBlank(std::string_view text) {
    return afterLast(text, [](unsigned char c) { return c != ' ' && c != '\t'; });
}

std::size_t afterNonCarriageReturn(std::string_view text) {
    return afterLast(text, [](unsigned char c) { return c != '\r'; });
}

} // namespace cut_rules

std::unique_ptr<StreamTransform> makeChunkedStream(TransformDefinition::ApplyFunction apply, CutRule rule) {
    return std::make_unique<ChunkedStream>(std::move(apply), rule);
}

std::unique_ptr<StreamTransform> makeLineNumbersStream() {
    return std::make_unique<LineNumbersStream>();
}

std::unique_ptr<StreamTransform> makeCountStream() {
    return std::make_unique<CountStream>();
}
