#pragma once

#include "transforms/streaming/utf8_scan.h"

#include <string>
#include <string_view>

// Cuts a byte stream that arrives in arbitrary blocks into runs of whole,
// valid UTF-8 characters. A character split between two blocks is held back
// (at most three bytes) and handed on with the next block.
class Utf8Chunker final {
public:
    // Hands the whole characters that `block` completes to `consume` (one or
    // two runs, in order). Answers false as soon as the bytes cannot be UTF-8;
    // nothing after the fault is handed on.
    template <typename Consume> bool feed(std::string_view block, Consume&& consume);

    // True when the stream ended on a whole character.
    bool endsCleanly() const { return m_carry.empty(); }

private:
    // Completes the held character from the front of `block`; answers how many
    // bytes of `block` it took, or -1 when the bytes are invalid.
    long completeCarry(std::string_view block, std::string& character);

    std::string m_carry;
};

template <typename Consume> bool Utf8Chunker::feed(std::string_view block, Consume&& consume) {
    if (!m_carry.empty()) {
        std::string character;
        const long taken = completeCarry(block, character);
        if (taken < 0)
            return false;
        block.remove_prefix(std::size_t(taken));
        if (!character.empty())
            consume(std::string_view(character));
        if (!m_carry.empty())
            return true; // still incomplete: the block was shorter than the character
    }
    const utf8_text::Scan result = utf8_text::scan(block);
    if (result.invalid)
        return false;
    if (result.complete > 0)
        consume(block.substr(0, result.complete));
    m_carry.assign(block.substr(result.complete));
    return true;
}
