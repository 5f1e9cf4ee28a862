/*
 * Finishes a character that was split between blocks, using its lead byte to tell how many bytes
 * are still to come.
 */
#include "transforms/streaming/utf8_chunker.h"

#include <algorithm>

namespace {

// Bytes of the character a lead byte starts (0 for a byte no character starts with).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

long Utf8Chunker::completeCarry(std::string_view block, std::string& character) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(m_carry.front()));
    // The carry must not be empty, and its lead byte has already passed the scan, so length is not
    // 0. With E2 82 held, 3 - 2 = 1 byte is taken.
    const std::size_t missing = length - m_carry.size();
    const std::size_t taken = std::min(missing, block.size());
    m_carry.append(block.substr(0, taken));
    const utf8_text::Scan result = utf8_text::scan(m_carry);
    if (result.invalid)
        return -1;
    if (result.complete == m_carry.size()) {
        character.swap(m_carry);
        m_carry.clear();
    }
    return long(taken);
}
