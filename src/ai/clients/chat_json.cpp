#include "ai/clients/chat_json.h"

#include "core/utils/hex_digits.h"
#include "core/utils/stored_json.h"

#include <cmath>
#include <limits>
#include <string>

namespace chat_json {

namespace {

constexpr qint64 kMaxCount = std::numeric_limits<qint64>::max();

// The private form of a lone surrogate half inside a string: the
// noncharacter U+FDD0 followed by a private-use character that carries the
// half's value (U+E000 + its offset from U+D800). U+FDD0 itself, should a
// vendor ever send it, is doubled, so the form can never be mistaken.
constexpr char16_t kMarker = 0xFDD0;
constexpr char16_t kCarrierBase = 0xE000;

void appendEscape(std::string& out, char16_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char escape[6] = {
        '\\', 'u', kHex[unit >> 12], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    out.append(escape, 6);
}

bool isHigh(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The JSON text with every lone surrogate escape inside a string, and every
// U+FDD0, rewritten in the private form; everything else as it was.
std::string protectLoneSurrogates(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!inString) {
            inString = c == '"';
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '"') {
            inString = false;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '\xEF' && text.substr(i, 3) == "\xEF\xB7\x90") { // U+FDD0 written as itself
            appendEscape(out, kMarker);
            appendEscape(out, kMarker);
            i += 3;
            continue;
        }
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        const int unit = jsonEscapedUnit(text, i);
        if (unit < 0) {
            // Any other escape: copied whole, so an escaped quote or
            // backslash never reads as the end of the string.
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (isHigh(unit) && isLow(jsonEscapedUnit(text, i + 6))) {
            out.append(text.substr(i, 12)); // a whole pair
            i += 12;
            continue;
        }
        if (isHigh(unit) || isLow(unit)) {
            appendEscape(out, kMarker);
            appendEscape(out, char16_t(kCarrierBase + (unit - 0xD800)));
        } else if (unit == kMarker) {
            appendEscape(out, kMarker);
            appendEscape(out, kMarker);
        } else {
            out.append(text.substr(i, 6));
        }
        i += 6;
    }
    return out;
}

// Turns the private form back into what the vendor sent.
QString restoreLoneSurrogates(QString text) {
    qsizetype at = text.indexOf(QChar(kMarker));
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (; at >= 0 && at + 1 < text.size(); at = text.indexOf(QChar(kMarker), copied)) {
        out += QStringView(text).mid(copied, at - copied);
        const char16_t next = text[at + 1].unicode();
        if (next >= kCarrierBase && next < kCarrierBase + 0x800)
            out += QChar(char16_t(0xD800 + (next - kCarrierBase)));
        else
            out += QChar(kMarker);
        copied = at + 2;
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

const QString kMalformedReply = QStringLiteral("Malformed reply from the server.");

Json parseChunk(std::string_view utf8) {
    return stored_json::parseOrDiscard(protectLoneSurrogates(utf8));
}

std::optional<qint64> countField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value > std::uint64_t(kMaxCount) ? kMaxCount : qint64(value);
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        return value >= 0 ? std::optional<qint64>(value) : std::nullopt;
    }
    if (it->is_number_float()) {
        // A whole number past 64 bits (18446744073709551616, 1e30) reads as a double.
        const double value = it->get<double>();
        if (!(value >= 0) || std::floor(value) != value)
            return std::nullopt;
        return value >= 9223372036854775807.0 ? kMaxCount : qint64(value);
    }
    return std::nullopt;
}

qint64 addCounts(qint64 a, qint64 b) {
    return a > kMaxCount - b ? kMaxCount : a + b;
}

QString stringField(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : stringOf(*it);
}

QString stringOf(const Json& value) {
    if (!value.is_string())
        return QString();
    const std::string& text = value.get_ref<const std::string&>();
    // QString::fromUtf8 drops a byte-order mark at the very start; in a reply
    // it is a character like any other.
    const bool bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    QString decoded = QString::fromUtf8(text.data() + (bom ? 3 : 0), qsizetype(text.size()) - (bom ? 3 : 0));
    if (bom)
        decoded.prepend(QChar(0xFEFF));
    return restoreLoneSurrogates(std::move(decoded));
}

const Json* objectField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return nullptr;
    return &*it;
}

} // namespace chat_json
