#include "transforms/json/text_buffer.h"

#include <algorithm>

namespace json_text {

TextBuffer::TextBuffer(qsizetype expectedSize, qsizetype limit) : m_limit(std::max<qsizetype>(limit, 0)) {
    if (expectedSize > 0)
        grow(std::min(expectedSize, m_limit));
}

TextBuffer TextBuffer::counter(qsizetype limit) {
    TextBuffer buffer(0, limit);
    buffer.m_counting = true;
    return buffer;
}

void TextBuffer::grow(qsizetype count) {
    if (m_counting) {
        m_counted += m_size;
        m_size = 0;
        if (count > m_limit - m_counted)
            m_exceeded = true;
        if (count <= m_capacity)
            return;
        m_text.resize(std::max(count, qsizetype(4096)));
        m_data = reinterpret_cast<char16_t*>(m_text.data());
        m_capacity = m_text.size();
        return;
    }
    if (count > m_limit - m_size && count > 0) {
        // Past the limit: the result is lost anyway, so start again at the
        // front of the memory already held instead of taking more.
        m_exceeded = true;
        m_size = 0;
        if (count <= m_capacity)
            return;
    }
    const qsizetype needed = m_size + count;
    qsizetype capacity = std::max({needed, m_capacity * 2, qsizetype(64)});
    if (!m_exceeded)
        capacity = std::max(needed, std::min(capacity, m_limit));
    // Exactly this much: a growing resize on its own would round the block up
    // to the next power of two, up to twice a result whose size is known.
    m_text.reserve(capacity);
    // Growing resize leaves the new units uninitialised; they are written before take().
    m_text.resize(capacity);
    m_data = reinterpret_cast<char16_t*>(m_text.data());
    m_capacity = capacity;
}

void TextBuffer::put(QStringView text) {
    ensure(text.size());
    std::copy_n(text.utf16(), text.size(), m_data + m_size);
    m_size += text.size();
}

void TextBuffer::putAscii(const char* text, qsizetype length) {
    ensure(length);
    for (qsizetype i = 0; i < length; ++i)
        m_data[m_size++] = char16_t(uchar(text[i]));
}

void TextBuffer::putSpaces(qsizetype count) {
    ensure(count);
    std::fill_n(m_data + m_size, count, u' ');
    m_size += count;
}

QString TextBuffer::take() {
    m_text.resize(m_size);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_exceeded = false;
    return std::move(m_text);
}

} // namespace json_text
