#include "transforms/families/encoding_transforms.h"

#include "core/utils/hex_digits.h"
#include "transforms/families/local_family_builder.h"

#include "core/utils/ecma_text.h"
#include "transforms/json/json_document.h"
#include "transforms/json/json_writer.h"

#include <QByteArray>
#include <array>
#include <optional>

namespace {

const QString kBase64Error = QStringLiteral("[Error: invalid Base64 input]");
const QString kUrlError = QStringLiteral("[Error: invalid URL-encoded input]");
const QString kInvalidJsonString = QStringLiteral("[Error: invalid JSON string]");
const QString kNotJsonString = QStringLiteral("[Error: not a JSON string]");
const QString kUnicodeError = QStringLiteral("[Error: invalid Unicode escape]");

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isSurrogate(char16_t c) {
    return (c & 0xF800) == 0xD800;
}

// Hands the UTF-8 form of the text to `consume` in blocks, so that encoders
// never hold a second full-size copy of the input. An unpaired surrogate
// becomes U+FFFD, the usual replacement, so no character vanishes silently.
template <typename Consume> void forEachUtf8Block(QStringView text, Consume&& consume) {
    constexpr qsizetype kBlockUnits = 8192;
    uchar block[kBlockUnits * 3 + 4];
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        const char16_t* const blockEnd = p + std::min(kBlockUnits, qsizetype(end - p));
        uchar* o = block;
        while (p < blockEnd) {
            const char16_t c = *p++;
            if (c < 0x80) {
                *o++ = uchar(c);
            } else if (c < 0x800) {
                *o++ = uchar(0xC0 | (c >> 6));
                *o++ = uchar(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
                const char32_t codePoint = QChar::surrogateToUcs4(c, *p++); // may step past blockEnd
                *o++ = uchar(0xF0 | (codePoint >> 18));
                *o++ = uchar(0x80 | ((codePoint >> 12) & 0x3F));
                *o++ = uchar(0x80 | ((codePoint >> 6) & 0x3F));
                *o++ = uchar(0x80 | (codePoint & 0x3F));
            } else {
                const char16_t unit = isSurrogate(c) ? char16_t(0xFFFD) : c;
                *o++ = uchar(0xE0 | (unit >> 12));
                *o++ = uchar(0x80 | ((unit >> 6) & 0x3F));
                *o++ = uchar(0x80 | (unit & 0x3F));
            }
        }
        consume(block, qsizetype(o - block));
    }
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above
// U+10FFFF, no truncated sequences. A byte order mark is kept as a character.
std::optional<QString> fromUtf8Strict(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const begin = out;
    const auto continuation = [&](qsizetype at) { return at < n && (p[at] & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < n;) {
        const uchar lead = p[i];
        if (lead < 0x80) {
            *out++ = lead;
            ++i;
            continue;
        }
        int length = 0;
        char32_t codePoint = 0;
        uchar low = 0x80; // allowed range of the second byte
        uchar high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return std::nullopt;
        }
        if (i + 1 >= n || p[i + 1] < low || p[i + 1] > high)
            return std::nullopt;
        for (int k = 1; k < length; ++k) {
            if (!continuation(i + k))
                return std::nullopt;
            codePoint = (codePoint << 6) | (p[i + k] & 0x3F);
        }
        i += length;
        if (codePoint >= 0x10000) {
            *out++ = QChar::highSurrogate(codePoint);
            *out++ = QChar::lowSurrogate(codePoint);
        } else {
            *out++ = char16_t(codePoint);
        }
    }
    text.resize(out - begin);
    return text;
}

// Builds a copy of a text with some ranges replaced by single characters.
// Until the first replacement nothing is copied, and a text with nothing to
// replace comes back sharing its storage with the input.
class Splicer final {
public:
    explicit Splicer(const QString& text) : m_text(text) {}

    // Replaces [from, to) by the code point (a value below U+10000, surrogates
    // included, is written as that single code unit).
    void replace(qsizetype from, qsizetype to, char32_t codePoint) {
        if (!m_started) {
            m_out.reserve(m_text.size());
            m_started = true;
        }
        m_out.append(QStringView(m_text).mid(m_copied, from - m_copied));
        if (codePoint >= 0x10000) {
            m_out.append(QChar(QChar::highSurrogate(codePoint)));
            m_out.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            m_out.append(QChar(char16_t(codePoint)));
        }
        m_copied = to;
    }

    QString finish() {
        if (!m_started)
            return m_text;
        m_out.append(QStringView(m_text).mid(m_copied));
        return std::move(m_out);
    }

private:
    const QString& m_text;
    QString m_out;
    qsizetype m_copied = 0;
    bool m_started = false;
};

// Reads hexadecimal (or decimal) digits from `at`; the value saturates just
// above U+10FFFF so that any length of digits is safe. Returns where the digits end.
qsizetype readNumber(const QString& text, qsizetype at, int base, qsizetype& value) {
    value = 0;
    for (; at < text.size(); ++at) {
        const int digit = hexDigitValue(text[at].unicode());
        if (digit < 0 || digit >= base)
            break;
        value = std::min<qsizetype>(value * base + digit, 0x110000);
    }
    return at;
}

// The character a numeric reference stands for, as HTML reads it: a
// reference names a code point, so one to a surrogate (half of a UTF-16
// pair, never a character of its own) or to NUL gives U+FFFD; two such
// references in a row stay two replacement characters.
char32_t referencedCharacter(char32_t codePoint) {
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint == 0 || surrogate ? char32_t(0xFFFD) : codePoint;
}

// Replaces "&#ddd;" (or "&#xhh;" when `hexadecimal`) by its character; a
// reference to no code point stays as it is.
QString decodeNumericReferences(const QString& text, bool hexadecimal) {
    Splicer out(text);
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at)) {
        qsizetype digits = at + 2;
        if (digits > text.size() || text[at + 1] != u'#' ||
            (hexadecimal && (digits >= text.size() || (text[digits] != u'x' && text[digits] != u'X')))) {
            ++at;
            continue;
        }
        digits += hexadecimal ? 1 : 0;
        qsizetype value = 0;
        const qsizetype end = readNumber(text, digits, hexadecimal ? 16 : 10, value);
        if (end == digits || end >= text.size() || text[end] != u';') {
            ++at;
            continue;
        }
        if (value <= 0x10FFFF)
            out.replace(at, end + 1, referencedCharacter(char32_t(value)));
        at = end + 1;
    }
    return out.finish();
}

// Replaces the named entities "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and
// "&amp;". Replacing them one name after the other, "&amp;" last, gives the
// same as this single pass: entities cannot overlap (each starts with "&" and
// holds no other "&" or ";"), no replacement yields an "&", and a pass never
// looks at its own output, so "&amp;lt;" ends as "&lt;". One pass also keeps
// the work linear where repeated QString::replace calls on a large text are not.
QString decodeNamedEntities(const QString& text) {
    struct Entity {
        QLatin1StringView name;
        char16_t character;
    };
    static const Entity entities[] = {
        {QLatin1StringView("&lt;"), u'<'},     {QLatin1StringView("&gt;"), u'>'},
        {QLatin1StringView("&quot;"), u'"'},   {QLatin1StringView("&apos;"), u'\''},
        {QLatin1StringView("&nbsp;"), 0x00A0}, {QLatin1StringView("&amp;"), u'&'},
    };
    Splicer out(text);
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 1)) {
        const QStringView rest = QStringView(text).mid(at);
        for (const Entity& entity : entities) {
            if (rest.startsWith(entity.name)) {
                out.replace(at, at + entity.name.size(), entity.character);
                at += entity.name.size() - 1;
                break;
            }
        }
    }
    return out.finish();
}

// Replaces every "\u{h...}" by its code point. A value beyond U+10FFFF names
// no character at all; `valid` then turns false.
QString decodeBracedEscapes(const QString& text, bool& valid) {
    valid = true;
    Splicer out(text);
    for (qsizetype at = text.indexOf(u'\\'); at >= 0; at = text.indexOf(u'\\', at + 1)) {
        const qsizetype digits = at + 3;
        if (digits >= text.size() || text[at + 1] != u'u' || text[at + 2] != u'{')
            continue;
        qsizetype value = 0;
        const qsizetype end = readNumber(text, digits, 16, value);
        if (end == digits || end >= text.size() || text[end] != u'}')
            continue;
        if (value > 0x10FFFF) {
            valid = false;
            return QString();
        }
        out.replace(at, end + 1, char32_t(value));
        at = end;
    }
    return out.finish();
}

// Replaces every "\u" with four hexadecimal digits by that code unit.
QString decodeFourDigitEscapes(const QString& text) {
    Splicer out(text);
    for (qsizetype at = text.indexOf(u'\\'); at >= 0; at = text.indexOf(u'\\', at + 1)) {
        if (at + 6 > text.size())
            break;
        if (text[at + 1] != u'u')
            continue;
        int value = 0;
        bool hex = true;
        for (int k = 2; k < 6 && hex; ++k) {
            const int digit = hexDigitValue(text[at + k].unicode());
            hex = digit >= 0;
            value = value * 16 + digit;
        }
        if (!hex)
            continue;
        out.replace(at, at + 6, char32_t(value));
        at += 5;
    }
    return out.finish();
}

} // namespace

namespace encoding_transform {

QString base64Encode(const QString& text) {
    json_text::TextBuffer out(text.size() / 3 * 4 + 8);
    const auto character = [](quint32 group, int shift) { return char16_t(kBase64Alphabet[(group >> shift) & 0x3F]); };
    const auto putGroup = [&](quint32 group) {
        out.putUnchecked(character(group, 18));
        out.putUnchecked(character(group, 12));
        out.putUnchecked(character(group, 6));
        out.putUnchecked(character(group, 0));
    };
    uchar pending[3]; // bytes of a group that straddles two blocks
    qsizetype pendingCount = 0;
    forEachUtf8Block(text, [&](const uchar* p, qsizetype n) {
        out.ensure((n + pendingCount) / 3 * 4 + 4);
        qsizetype i = 0;
        while (pendingCount > 0 && i < n) {
            pending[pendingCount++] = p[i++];
            if (pendingCount == 3) {
                putGroup((quint32(pending[0]) << 16) | (quint32(pending[1]) << 8) | pending[2]);
                pendingCount = 0;
            }
        }
        for (; i + 3 <= n; i += 3)
            putGroup((quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2]);
        while (i < n)
            pending[pendingCount++] = p[i++];
    });
    if (pendingCount > 0) {
        const quint32 group = (quint32(pending[0]) << 16) | (pendingCount > 1 ? quint32(pending[1]) << 8 : 0);
        out.ensure(4);
        out.putUnchecked(character(group, 18));
        out.putUnchecked(character(group, 12));
        out.putUnchecked(pendingCount > 1 ? character(group, 6) : u'=');
        out.putUnchecked(u'=');
    }
    return out.take();
}

LocalResult base64Decode(const QString& text) {
    static const std::array<qint8, 128> values = [] {
        std::array<qint8, 128> table{};
        table.fill(-1);
        for (int k = 0; k < 64; ++k)
            table[size_t(kBase64Alphabet[k])] = qint8(k);
        table['-'] = 62; // the URL-safe alphabet decodes too
        table['_'] = 63;
        return table;
    }();
    // Trim as a view: copying a large input would cost more than decoding it.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isEcmaWhitespace(text[first].unicode()))
        ++first;
    while (last > first && isEcmaWhitespace(text[last - 1].unicode()))
        --last;
    const QStringView input = QStringView(text).mid(first, last - first);
    const qsizetype n = input.size();
    if (n % 4 != 0)
        return LocalResult::failure(kBase64Error);
    qsizetype padding = 0;
    while (padding < 2 && padding < n && input[n - 1 - padding] == u'=')
        ++padding;
    QByteArray bytes(n / 4 * 3, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < n; i += 4) {
        quint32 group = 0;
        for (qsizetype k = 0; k < 4; ++k) {
            const char16_t c = input[i + k].unicode();
            const bool pad = i + k >= n - padding;
            const int value = pad ? 0 : (c < 128 ? values[c] : -1);
            if (value < 0)
                return LocalResult::failure(kBase64Error);
            group = (group << 6) | quint32(value);
        }
        *out++ = char(group >> 16);
        *out++ = char(group >> 8);
        *out++ = char(group);
    }
    bytes.truncate(bytes.size() - padding);
    const std::optional<QString> decoded = fromUtf8Strict(bytes);
    return decoded ? LocalResult::success(*decoded) : LocalResult::failure(kBase64Error);
}

QString urlEncode(const QString& text) {
    static const std::array<bool, 256> keep = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        for (const char c : QByteArrayView("-_.!~*'()"))
            table[uchar(c)] = true;
        return table;
    }();
    // Sized exactly first: growing by doubling would hold up to three times
    // a result that is already three times the input for most non-letters.
    qsizetype length = 0;
    forEachUtf8Block(text, [&](const uchar* p, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            length += keep[p[i]] ? 1 : 3;
    });
    json_text::TextBuffer out(length);
    forEachUtf8Block(text, [&](const uchar* p, qsizetype n) {
        out.ensure(3 * n);
        for (qsizetype i = 0; i < n; ++i) {
            const uchar byte = p[i];
            if (keep[byte]) {
                out.putUnchecked(byte);
            } else {
                out.putUnchecked(u'%');
                out.putUnchecked(char16_t(kHexUpper[byte >> 4]));
                out.putUnchecked(char16_t(kHexUpper[byte & 0xF]));
            }
        }
    });
    return out.take();
}

LocalResult urlDecode(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return LocalResult::failure(kUrlError);
        if (c != u'%') {
            *out++ = char(c);
            continue;
        }
        const int high = i + 2 < n ? hexDigitValue(text[i + 1].unicode()) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2].unicode()) : -1;
        if (low < 0)
            return LocalResult::failure(kUrlError);
        *out++ = char(high * 16 + low);
        i += 2;
    }
    bytes.truncate(out - bytes.constData());
    const std::optional<QString> decoded = fromUtf8Strict(bytes);
    return decoded ? LocalResult::success(*decoded) : LocalResult::failure(kUrlError);
}

QString htmlEncode(const QString& text) {
    // Each character is replaced on its own, which is the same as replacing
    // "&" first and the others after it.
    const auto entity = [](char16_t c) -> QLatin1StringView {
        switch (c) {
        case u'&':
            return QLatin1StringView("&amp;");
        case u'<':
            return QLatin1StringView("&lt;");
        case u'>':
            return QLatin1StringView("&gt;");
        case u'"':
            return QLatin1StringView("&quot;");
        case u'\'':
            return QLatin1StringView("&#39;");
        default:
            return QLatin1StringView();
        }
    };
    qsizetype extra = 0;
    for (const QChar c : text)
        extra += entity(c.unicode()).size() - (entity(c.unicode()).isEmpty() ? 0 : 1);
    if (extra == 0)
        return text;
    QString out(text.size() + extra, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (const QChar c : text) {
        const QLatin1StringView replacement = entity(c.unicode());
        if (replacement.isEmpty()) {
            *o++ = c.unicode();
            continue;
        }
        for (const char r : replacement)
            *o++ = char16_t(r);
    }
    return out;
}

QString htmlDecode(const QString& text) {
    // Numeric references first: "&#38;lt;" is meant to end as "<".
    return decodeNamedEntities(decodeNumericReferences(decodeNumericReferences(text, false), true));
}

QString jsonStringEscape(const QString& text) {
    return json_text::escaped(text);
}

LocalResult jsonStringUnescape(const QString& text) {
    const bool quoted = text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
    const QString source = quoted ? text : u'"' + text + u'"';
    const std::optional<json_text::Document> document = json_text::Document::parse(source);
    if (!document)
        return LocalResult::failure(kInvalidJsonString);
    const json_text::Document::Node& root = document->node(json_text::Document::root());
    if (root.kind != json_text::Document::Kind::string)
        return LocalResult::failure(kNotJsonString);
    return LocalResult::success(document->text(root).toString());
}

QString unicodeEscape(const QString& text) {
    qsizetype wide = 0;
    for (const QChar c : text)
        wide += c.unicode() >= 0x80 ? 1 : 0;
    QString out(text.size() + 5 * wide, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            *o++ = unit;
            continue;
        }
        const char16_t escape[] = {u'\\',
                                   u'u',
                                   char16_t(kHexLower[unit >> 12]),
                                   char16_t(kHexLower[(unit >> 8) & 0xF]),
                                   char16_t(kHexLower[(unit >> 4) & 0xF]),
                                   char16_t(kHexLower[unit & 0xF])};
        o = std::copy(std::begin(escape), std::end(escape), o);
    }
    return out;
}

LocalResult unicodeUnescape(const QString& text) {
    bool valid = true;
    const QString braced = decodeBracedEscapes(text, valid);
    if (!valid)
        return LocalResult::failure(kUnicodeError);
    return LocalResult::success(decodeFourDigitEscapes(braced));
}

} // namespace encoding_transform

const QList<TransformDefinition>& encodingTransforms() {
    using namespace encoding_transform;
    const LocalFamilyBuilder make(TransformCategory::encoding);
    static const QList<TransformDefinition> transforms = {
        make("encoding.base64_encode", "Base64 Encode", "Encode text to Base64", {"base64", "encode", "b64"},
             base64Encode),
        make("encoding.base64_decode", "Base64 Decode", "Decode Base64 text back to plain text",
             {"base64", "decode", "b64"}, base64Decode),
        make("encoding.url_encode", "URL Encode", "Percent-encode text for safe use in a URL",
             {"url", "percent", "encode", "uri", "escape"}, urlEncode),
        make("encoding.url_decode", "URL Decode", "Decode percent-encoded URL text back to plain text",
             {"url", "percent", "decode", "uri", "unescape"}, urlDecode),
        make("encoding.html_encode", "HTML Entity Encode", "Escape &, <, >, \" and ' as HTML entities",
             {"html", "entity", "encode", "escape", "ampersand"}, htmlEncode),
        make("encoding.html_decode", "HTML Entity Decode", "Decode HTML entities back to plain characters",
             {"html", "entity", "decode", "unescape"}, htmlDecode),
        make("encoding.json_escape", "JSON String Escape",
             "Escape text for use inside a JSON string (no surrounding quotes)", {"json", "escape", "string", "quote"},
             jsonStringEscape),
        make("encoding.json_unescape", "JSON String Unescape", "Decode a JSON-escaped string back to plain text",
             {"json", "unescape", "string", "decode"}, jsonStringUnescape),
        make("encoding.unicode_escape", "Unicode Escape", "Escape non-ASCII characters as \\uXXXX sequences",
             {"unicode", "escape", "\\u", "codepoint"}, unicodeEscape),
        make("encoding.unicode_unescape", "Unicode Unescape",
             "Convert \\uXXXX (and \\u{...}) sequences back to characters", {"unicode", "unescape", "\\u", "decode"},
             unicodeUnescape),
    };
    return transforms;
}
