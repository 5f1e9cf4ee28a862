/*
 * Runs a whole-text function over a stream in pieces. For each block the cut rule tells how much
 * may be handed over; the rest is held and goes in front of the next piece. Text is decoded for
 * the function and its result encoded back to UTF-8, and finish sends whatever is still held.
 */
#include "transforms/streaming/text_streams.h"

#include "transforms/streaming/utf8_text.h"

#include <algorithm>
#include <string>

namespace {

// Looks back from the end for the last byte that `safe` accepts and answers the length up to and
// including it: "ab  " gives 2 under the non-blank rule.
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
        // The rule sees only the new block, as the held text is known to have no later cut. With
        // afterNonBlank, "a  " writes "a" and holds two spaces; " b" then sends all three spaces
        // and the "b" together.
        const std::size_t cut = m_rule(text);
        if (cut == 0) {
            m_held.append(text);
            return;
        }
        // With nothing held, the piece is passed straight from the block without a copy.
        if (m_held.empty()) {
            writeTransformed(text.substr(0, cut), out);
        } else {
            m_held.append(text.substr(0, cut));
            writeTransformed(m_held, out);
        }
        m_held.assign(text.substr(cut));
    }

    std::optional<std::string> finish(ByteSink& out) override {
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

} // namespace

namespace cut_rules {

std::size_t anywhere(std::string_view text) {
    return text.size();
}

std::size_t afterLineFeed(std::string_view text) {
    // Searching by byte is enough, since in UTF-8 no part of a longer character equals a line
    // feed.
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
    // The bytes skipped are ASCII blanks, so the cut falls after a whole character even when the
    // accepted byte is a continuation byte.
    return afterLast(text, [](unsigned char c) { return c != ' ' && c != '\t'; });
}

std::size_t afterNonCarriageReturn(std::string_view text) {
    // A final "\r" is held until the next block shows whether "\n" follows: "ab\r" is cut at 2.
    return afterLast(text, [](unsigned char c) { return c != '\r'; });
}

} // namespace cut_rules

std::unique_ptr<StreamTransform> makeChunkedStream(TransformDefinition::ApplyFunction apply, CutRule rule) {
    return std::make_unique<ChunkedStream>(std::move(apply), rule);
}
