#pragma once

#include <QString>
#include <QStringView>
#include <limits>

namespace json_text {

// A growable UTF-16 output buffer that writes straight into a QString's
// storage, so building large outputs costs no per-character bookkeeping.
//
// An optional limit caps the size: a write that would pass it marks the
// buffer as exceeded and from then on the buffer only recycles the memory it
// already has, so a runaway writer cannot take more than the limit. Writers
// check exceeded() at their loop boundaries and give up.
class TextBuffer final {
public:
    static constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();

    explicit TextBuffer(qsizetype expectedSize = 0, qsizetype limit = kNoLimit);

    // A buffer that only measures: it keeps a small window of memory and
    // counts what passes through it, so a writer can learn the size of its
    // output (or that it passes `limit`) before anything is kept.
    static TextBuffer counter(qsizetype limit = kNoLimit);

    void put(char16_t unit) {
        ensure(1);
        m_data[m_size++] = unit;
    }
    void put(QStringView text);
    void putAscii(const char* text, qsizetype length);
    void putSpaces(qsizetype count);
    // Makes room for `count` more units; then putUnchecked may be used that often.
    void ensure(qsizetype count) {
        if (m_size + count > m_capacity)
            grow(count);
    }
    void putUnchecked(char16_t unit) { m_data[m_size++] = unit; }
    qsizetype size() const { return m_size; }
    // Everything written so far, for a counter too.
    qsizetype total() const { return m_counted + m_size; }
    bool exceeded() const { return m_exceeded || m_size > m_limit - m_counted; }
    // True when `count` more units would pass the limit (a cheap check before a big step).
    bool wouldExceed(qsizetype count) const { return m_exceeded || count > m_limit - m_counted - m_size; }

    // Marks the buffer as past its limit, for a writer that knows before
    // writing that the next step would not fit.
    void refuse() { m_exceeded = true; }

    QString take();

private:
    void grow(qsizetype count);

    QString m_text;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    qsizetype m_limit = kNoLimit;
    qsizetype m_counted = 0; // units a counter has measured and let go
    bool m_counting = false;
    bool m_exceeded = false;
};

} // namespace json_text
