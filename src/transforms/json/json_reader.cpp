#include "transforms/json/json_reader.h"

#include <cmath>

namespace json_text {

namespace reader_detail {

namespace {

// A decimal number as its significant digits (no leading or trailing zeros)
// and the exponent that places the decimal point before the first of them:
// 0.d1 d2 ... dn times ten to the `exponent`. Zero has no digits.
struct Decimal {
    std::string digits;
    long long exponent = 0;
    bool operator==(const Decimal&) const = default;
};

constexpr long long kExponentClamp = 1000000000LL;

Decimal decimalOfText(QStringView text) {
    Decimal decimal;
    long long pointPosition = 0; // digits before the decimal point, leading zeros excluded
    bool seenPoint = false;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.') {
            seenPoint = true;
            continue;
        }
        if (c == u'e' || c == u'E')
            break;
        if (decimal.digits.empty() && c == u'0') {
            if (seenPoint)
                --pointPosition; // a zero right after the point moves the first digit down
            continue;
        }
        decimal.digits.push_back(char(c));
        if (!seenPoint)
            ++pointPosition;
    }
    long long exponent = 0;
    bool negativeExponent = false;
    if (i < text.size()) {
        ++i; // the "e"
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        for (; i < text.size(); ++i)
            exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), kExponentClamp);
    }
    while (!decimal.digits.empty() && decimal.digits.back() == '0')
        decimal.digits.pop_back();
    if (decimal.digits.empty())
        return Decimal{};
    decimal.exponent = pointPosition + (negativeExponent ? -exponent : exponent);
    return decimal;
}

Decimal decimalOfDouble(double value) {
    if (value == 0)
        return Decimal{};
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    Decimal decimal;
    const char* p = buffer;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            decimal.digits.push_back(*p);
    }
    int exponent = 0;
    if (p < result.ptr)
        std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);
    while (!decimal.digits.empty() && decimal.digits.back() == '0')
        decimal.digits.pop_back();
    decimal.exponent = exponent + 1;
    return decimal;
}

} // namespace

bool doubleMatchesText(QStringView text, double value) {
    if (!std::isfinite(value))
        return false;
    return decimalOfText(text) == decimalOfDouble(value);
}

} // namespace reader_detail

NestingScan scanNesting(QStringView text, int maxDepth) {
    const char16_t* const data = text.utf16();
    const qsizetype n = text.size();
    NestingScan scan;
    qsizetype depth = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (c == u'"') {
            // Skip the string; an escape hides the character after it.
            for (++i; i < n && data[i] != u'"'; ++i) {
                if (data[i] == u'\\')
                    ++i;
            }
        } else if (c == u'[' || c == u'{') {
            if (++depth > maxDepth) {
                scan.tooDeep = true;
                return scan;
            }
            // The first child's line and the closing bracket's line.
            scan.indentBound += 4 * depth;
            ++scan.valueBound;
        } else if (c == u',') {
            // The next child's line, and the space after a member's colon.
            scan.indentBound += 2 * depth + 2;
            ++scan.valueBound;
        } else if (c == u']' || c == u'}') {
            // Broken text may close more than it opened; the reader says so later.
            if (depth > 0)
                --depth;
        }
    }
    return scan;
}

} // namespace json_text
