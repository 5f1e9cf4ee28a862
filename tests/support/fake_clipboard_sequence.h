#pragma once

#include "platform/clipboard_sequence.h"

#include <functional>

// A clipboard sequence number the test controls. Every read is counted, and
// onRead runs before the value is answered, with the 1-based number of that
// read: a test can make "the copy land" exactly at a chosen poll.
class FakeClipboardSequence final : public ClipboardSequence {
public:
    // Starts with a number; pass none for a system without one.
    explicit FakeClipboardSequence(std::optional<std::uint32_t> start = 1u) : m_value(start) {}

    std::optional<std::uint32_t> current() override;

    // The clipboard changed: the number moves on (and becomes available if it was not).
    void bump();
    void set(std::optional<std::uint32_t> value) { m_value = value; }
    int reads() const { return m_reads; }

    std::function<void(int read)> onRead;

private:
    std::optional<std::uint32_t> m_value;
    int m_reads = 0;
};
