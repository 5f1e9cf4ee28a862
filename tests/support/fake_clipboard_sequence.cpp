/*
 * Counts each read, then answers; onRead may change the number in between.
 */
#include "fake_clipboard_sequence.h"

std::optional<std::uint32_t> FakeClipboardSequence::current() {
    ++m_reads;
    if (onRead)
        onRead(m_reads);
    return m_value;
}

void FakeClipboardSequence::bump() {
    m_value = m_value ? *m_value + 1 : 1u;
}
