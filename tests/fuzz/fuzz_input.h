#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// Turns fuzzer bytes into the text a transform or reader sees. The first
// byte picks the reading: UTF-8 (what the clipboard and the command line
// deliver, malformed bytes replaced) or raw UTF-16 code units, which reach
// lone surrogates and every other unit that UTF-8 cannot carry.
inline QString fuzzText(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return {};
    const bool utf16 = (data[0] & 1) != 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    if (!utf16)
        return QString::fromUtf8(bytes, length);
    QString text(length / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8)));
    return text;
}

// Stops the run with a message when an invariant does not hold; libFuzzer
// then saves the input as a crash.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                   \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
