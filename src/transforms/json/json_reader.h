#pragma once

#include "core/utils/hex_digits.h"
#include "transforms/transform_limits.h"

#include <QStringView>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// JSON text in, as a stream of events: the one reader behind the JSON
// document, the reformatting writer and the transforms that read JSON.
namespace json_text {

// How reading (and writing) a JSON text ended.
enum class JsonStatus {
    ok,
    invalid,  // not RFC 8259 JSON
    tooDeep,  // nested deeper than the reader's limit
    tooLarge, // the output would pass its limit
};

namespace reader_detail {

inline bool isJsonWhitespace(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

inline bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// True when `value` is exactly the number the text writes (same decimal
// digits and exponent as its shortest form), so writing the double again
// changes nothing but the notation.
bool doubleMatchesText(QStringView text, double value);

} // namespace reader_detail

// A quick look at the brackets and commas of `text` (outside strings) before
// work that writes as it reads, so a hopeless input fails before any output
// exists.
struct NestingScan {
    bool tooDeep = false;      // more than maxDepth levels open at some point
    qsizetype indentBound = 0; // at most this many line breaks and indent spaces when indented
    qsizetype valueBound = 1;  // at most this many values (one more than commas and brackets)
};
NestingScan scanNesting(QStringView text, int maxDepth = transform_limits::kMaxJsonDepth);
inline bool nestingExceeds(QStringView text, int maxDepth = transform_limits::kMaxJsonDepth) {
    return scanNesting(text, maxDepth).tooDeep;
}

// A strict RFC 8259 reader (a leading byte order mark is skipped) that
// reports what it reads to a handler:
//   nullValue(), booleanValue(bool), integerValue(int64), unsignedValue(uint64),
//   floatingValue(double), numberText(QStringView), stringValue(QStringView),
//   key(QStringView), beginArray(), endArray(), beginObject(), endObject()
// each returning false to stop (run() then answers invalid unless the handler
// knows better). A number that neither a 64-bit integer nor a double holds
// exactly (18446744073709551616, 1e400, 0.1000000000000000000001) comes as
// numberText with the text as written, so nothing that reads and writes
// again changes a value. String views are valid during the call only.
// Escaped lone surrogates are kept as they are. Nothing is recursive.
template <typename Handler> class Reader final {
public:
    Reader(QStringView text, Handler& handler, int maxDepth = transform_limits::kMaxJsonDepth)
        : m_p(text.utf16()), m_end(text.utf16() + text.size()), m_handler(handler), m_maxDepth(maxDepth) {}

    JsonStatus run();

private:
    void skipWhitespace() {
        while (m_p < m_end && reader_detail::isJsonWhitespace(*m_p))
            ++m_p;
    }
    bool next(char16_t expected) {
        if (m_p == m_end || *m_p != expected)
            return false;
        ++m_p;
        return true;
    }
    bool parseKey();
    bool parseString(QStringView& value);
    bool parseNumber();
    bool parseWord(const char16_t* word, qsizetype length);
    bool parseScalar();

    const char16_t* m_p;
    const char16_t* m_end;
    Handler& m_handler;
    const int m_maxDepth;
    std::vector<bool> m_inObject;    // one entry per open container
    std::vector<char16_t> m_scratch; // strings with escapes are decoded here
};

template <typename Handler> JsonStatus Reader<Handler>::run() {
    using reader_detail::isJsonWhitespace;
    if (m_end - m_p >= qsizetype(std::numeric_limits<std::int32_t>::max()))
        return JsonStatus::tooLarge; // offsets are 32-bit; nobody formats gigabytes of JSON here
    if (m_p < m_end && *m_p == 0xFEFF)
        ++m_p;
    for (;;) {
        // A value is expected here.
        skipWhitespace();
        if (m_p == m_end)
            return JsonStatus::invalid;
        const char16_t open = *m_p;
        if (open == u'[' || open == u'{') {
            ++m_p;
            const bool object = open == u'{';
            if (qsizetype(m_inObject.size()) >= m_maxDepth)
                return JsonStatus::tooDeep;
            if (!(object ? m_handler.beginObject() : m_handler.beginArray()))
                return JsonStatus::invalid;
            m_inObject.push_back(object);
            skipWhitespace();
            if (!next(object ? u'}' : u']')) {
                if (object && !parseKey())
                    return JsonStatus::invalid;
                continue;
            }
            m_inObject.pop_back();
            if (!(object ? m_handler.endObject() : m_handler.endArray()))
                return JsonStatus::invalid;
        } else if (!parseScalar()) {
            return JsonStatus::invalid;
        }
        // After a value: a separator, or closing brackets (each of which
        // completes another value), or the end of the text.
        for (;;) {
            skipWhitespace();
            if (m_inObject.empty())
                return m_p == m_end ? JsonStatus::ok : JsonStatus::invalid;
            const bool object = m_inObject.back();
            if (next(u',')) {
                if (object) {
                    skipWhitespace();
                    if (!parseKey())
                        return JsonStatus::invalid;
                }
                break;
            }
            if (!next(object ? u'}' : u']'))
                return JsonStatus::invalid;
            m_inObject.pop_back();
            if (!(object ? m_handler.endObject() : m_handler.endArray()))
                return JsonStatus::invalid;
        }
    }
}

template <typename Handler> bool Reader<Handler>::parseKey() {
    QStringView key;
    if (m_p == m_end || *m_p != u'"' || !parseString(key) || !m_handler.key(key))
        return false;
    skipWhitespace();
    return next(u':');
}

template <typename Handler> bool Reader<Handler>::parseScalar() {
    const char16_t c = *m_p;
    if (c == u'"') {
        QStringView value;
        return parseString(value) && m_handler.stringValue(value);
    }
    if (c == u't')
        return parseWord(u"true", 4) && m_handler.booleanValue(true);
    if (c == u'f')
        return parseWord(u"false", 5) && m_handler.booleanValue(false);
    if (c == u'n')
        return parseWord(u"null", 4) && m_handler.nullValue();
    return parseNumber();
}

template <typename Handler> bool Reader<Handler>::parseWord(const char16_t* word, qsizetype length) {
    if (m_end - m_p < length || !std::equal(word, word + length, m_p))
        return false;
    m_p += length;
    return true;
}

template <typename Handler> bool Reader<Handler>::parseString(QStringView& value) {
    ++m_p; // opening quote
    const char16_t* run = m_p;
    while (m_p < m_end && *m_p != u'"' && *m_p != u'\\' && *m_p >= 0x20)
        ++m_p;
    if (m_p < m_end && *m_p == u'"') {
        value = QStringView(run, m_p++ - run); // no escapes: the input itself
        return true;
    }
    m_scratch.assign(run, m_p);
    for (;;) {
        if (m_p == m_end || *m_p < 0x20)
            return false;
        if (*m_p++ == u'"')
            break;
        if (m_p == m_end)
            return false;
        char16_t unit = 0;
        switch (*m_p++) {
        case u'"':
            unit = u'"';
            break;
        case u'\\':
            unit = u'\\';
            break;
        case u'/':
            unit = u'/';
            break;
        case u'b':
            unit = 0x08;
            break;
        case u'f':
            unit = 0x0C;
            break;
        case u'n':
            unit = u'\n';
            break;
        case u'r':
            unit = u'\r';
            break;
        case u't':
            unit = u'\t';
            break;
        case u'u': {
            if (m_end - m_p < 4)
                return false;
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigitValue(m_p[i]);
                if (digit < 0)
                    return false;
                code = code * 16 + digit;
            }
            m_p += 4;
            // Surrogate escapes are kept as code units: a pair forms its
            // character again, a lone one survives instead of failing the parse.
            unit = char16_t(code);
            break;
        }
        default:
            return false;
        }
        m_scratch.push_back(unit);
        run = m_p;
        while (m_p < m_end && *m_p != u'"' && *m_p != u'\\' && *m_p >= 0x20)
            ++m_p;
        m_scratch.insert(m_scratch.end(), run, m_p);
    }
    value = QStringView(m_scratch.data(), qsizetype(m_scratch.size()));
    return true;
}

template <typename Handler> bool Reader<Handler>::parseNumber() {
    using reader_detail::isDigit;
    const char16_t* begin = m_p;
    const bool negative = next(u'-');
    const char16_t* digits = m_p;
    if (next(u'0')) {
    } else if (m_p < m_end && *m_p >= u'1' && *m_p <= u'9') {
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    } else {
        return false;
    }
    const char16_t* digitsEnd = m_p;
    bool floating = false;
    if (next(u'.')) {
        floating = true;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    }
    if (m_p < m_end && (*m_p == u'e' || *m_p == u'E')) {
        floating = true;
        ++m_p;
        if (m_p < m_end && (*m_p == u'+' || *m_p == u'-'))
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    }
    const QStringView text(begin, m_p - begin);
    if (!floating) {
        std::uint64_t magnitude = 0;
        bool overflow = false;
        for (const char16_t* d = digits; d < digitsEnd && !overflow; ++d) {
            const std::uint64_t digit = *d - u'0';
            overflow = magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
            magnitude = magnitude * 10 + digit;
        }
        constexpr std::uint64_t int64Max = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        if (!overflow && !negative && magnitude > int64Max)
            return m_handler.unsignedValue(magnitude);
        if (!overflow && (magnitude <= int64Max || (negative && magnitude == int64Max + 1)))
            return m_handler.integerValue(negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude));
        return m_handler.numberText(text); // beyond 64 bits: kept as written
    }
    char buffer[64];
    std::string longNumber;
    char* ascii = buffer;
    const qsizetype length = text.size();
    if (length > qsizetype(sizeof buffer)) {
        longNumber.resize(size_t(length));
        ascii = longNumber.data();
    }
    std::transform(text.begin(), text.end(), ascii, [](QChar c) { return char(c.unicode()); });
    double value = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + length, value);
    if (error != std::errc() || end != ascii + length || !reader_detail::doubleMatchesText(text, value))
        return m_handler.numberText(text); // out of a double's range or precision: kept as written
    return m_handler.floatingValue(value);
}

} // namespace json_text
