/*
 * Parses JSON text into a Document of flat, index-linked tables and writes such a document back as
 * compact or two-space indented text. Reader fills the tables in one pass without recursion:
 * unfinished containers wait on a frame stack, their children on pending stacks, and a container's
 * children are copied out as one contiguous block when it closes. The writer walks those blocks
 * with a stack of its own and sends its output through TextBuffer, a growing UTF-16 buffer. A
 * syntax error yields nullopt, with no partial document.
 */
#include "services/transform_engine/transforms/json_text_writer.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace json_text {

// ---------------------------------------------------------------------------
// TextBuffer

TextBuffer::TextBuffer(qsizetype expectedSize) {
    if (expectedSize > 0)
        grow(expectedSize);
}

// Takes the largest of the size needed, twice the old capacity and 64, so many small writes cause
// few reallocations: 60 units used of 64 plus 10 more gives 128.
void TextBuffer::grow(qsizetype count) {
    const qsizetype needed = m_size + count;
    const qsizetype capacity = std::max({needed, m_capacity * 2, qsizetype(64)});
    // Growing resize leaves the new units uninitialised; they are written before take().
    m_text.resize(capacity);
    // resize may move the storage, so the cached write pointer is fetched again each time.
    m_data = reinterpret_cast<char16_t*>(m_text.data());
    m_capacity = capacity;
}

void TextBuffer::put(QStringView text) {
    ensure(text.size());
    std::copy_n(text.utf16(), text.size(), m_data + m_size);
    m_size += text.size();
}

// The length is passed in because putUnicodeEscape and the number writers have no terminating
// zero. The cast through uchar keeps a byte above 0x7F from being sign-extended.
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

// Cuts off the spare capacity and hands the string over. The pointer and counters are reset so
// that they no longer describe storage given away.
QString TextBuffer::take() {
    m_text.resize(m_size);
    m_data = nullptr;
    m_size = m_capacity = 0;
    return std::move(m_text);
}

// ---------------------------------------------------------------------------
// Reader

namespace {

bool isJsonWhitespace(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Objects up to this size are checked for repeated keys by direct comparison;
// larger ones use a hash so that huge objects stay linear.
constexpr std::uint32_t kLinearKeyCheckLimit = 12;

} // namespace

class Reader final {
public:
    explicit Reader(QStringView text) : m_p(text.utf16()), m_end(text.utf16() + text.size()) {
        // Decoded strings are never longer than their source, as each escape shrinks, so this
        // reservation is enough for the pool. The node figure is just an estimate.
        m_doc.m_pool.reserve(size_t(text.size()));
        m_doc.m_nodes.reserve(size_t(text.size() / 8 + 1));
    }

    std::optional<Document> run();

private:
    // An open container. node is an index, not a pointer, because m_nodes may move as it grows;
    // mark is the height of the matching pending stack at opening, so at closing time everything
    // above it is this container's own.
    struct Frame {
        std::uint32_t node;
        bool object;
        size_t mark;
    };

    void skipWhitespace() {
        while (m_p < m_end && isJsonWhitespace(*m_p))
            ++m_p;
    }
    bool next(char16_t expected) {
        if (m_p == m_end || *m_p != expected)
            return false;
        ++m_p;
        return true;
    }
    std::uint32_t addNode(Document::Kind kind) {
        m_doc.m_nodes.emplace_back();
        m_doc.m_nodes.back().kind = kind;
        return std::uint32_t(m_doc.m_nodes.size() - 1);
    }
    bool parseKey();
    bool parseString(std::uint32_t& offset, std::uint32_t& length);
    bool parseNumber(Document::Node& node);
    bool parseWord(const char16_t* word, qsizetype length);
    bool parseScalar(std::uint32_t& index);
    void closeArray(const Frame& frame);
    void closeObject(const Frame& frame);

    const char16_t* m_p;
    const char16_t* m_end;
    Document m_doc;
    std::vector<std::uint32_t> m_pendingElements;
    std::vector<Document::Member> m_pendingMembers;
    std::vector<Frame> m_frames;
};

std::optional<Document> Reader::run() {
    if (m_end - m_p >= qsizetype(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt; // offsets are 32-bit; nobody formats gigabytes of JSON here
    // Skips one leading byte order mark; elsewhere outside a string it is a syntax error.
    if (m_p < m_end && *m_p == 0xFEFF)
        ++m_p;
    // Each round reads one value. The outermost value gets its node first and so has index 0. Open
    // containers live in m_frames and not on the call stack, so deep nesting costs heap memory
    // alone.
    for (;;) {
        // A value is expected here.
        skipWhitespace();
        if (m_p == m_end)
            return std::nullopt;
        std::uint32_t value = 0;
        const char16_t open = *m_p;
        if (open == u'[' || open == u'{') {
            ++m_p;
            const bool object = open == u'{';
            value = addNode(object ? Document::Kind::object : Document::Kind::array);
            m_frames.push_back({value, object, object ? m_pendingMembers.size() : m_pendingElements.size()});
            skipWhitespace();
            // An immediate closing bracket is accepted here but not after a comma, so "[]" parses
            // while "[1,]" fails. An object must deliver its first key before its value is read.
            if (!next(object ? u'}' : u']')) {
                if (object && !parseKey())
                    return std::nullopt;
                continue;
            }
            m_frames.pop_back(); // empty container: nothing to fill in
        } else if (!parseScalar(value)) {
            return std::nullopt;
        }
        // Hand the finished value to its container; closing a container
        // finishes another value, so this repeats as far as brackets close.
        for (;;) {
            if (m_frames.empty()) {
                skipWhitespace();
                if (m_p != m_end)
                    return std::nullopt;
                return std::move(m_doc);
            }
            // A copy, since frame.node is still read after pop_back.
            const Frame frame = m_frames.back();
            // parseKey pushed the member, and inner objects have removed their own members on
            // closing, so the last pending member is the one awaiting this value.
            if (frame.object)
                m_pendingMembers.back().value = value;
            else
                m_pendingElements.push_back(value);
            skipWhitespace();
            if (next(u',')) {
                if (frame.object) {
                    skipWhitespace();
                    if (!parseKey())
                        return std::nullopt;
                }
                break;
            }
            if (!next(frame.object ? u'}' : u']'))
                return std::nullopt;
            frame.object ? closeObject(frame) : closeArray(frame);
            m_frames.pop_back();
            // The closed container is now a finished value itself and goes round again: in "[[1]]"
            // the first ']' finishes the inner array, which is then handed to the outer one.
            value = frame.node;
        }
    }
}

// Leaves a member without its value on the pending stack; run() fills in the value once it is
// parsed. Whitespace before the key must be skipped already.
bool Reader::parseKey() {
    if (m_p == m_end || *m_p != u'"')
        return false;
    Document::Member member;
    if (!parseString(member.keyOffset, member.keyLength))
        return false;
    skipWhitespace();
    if (!next(u':'))
        return false;
    m_pendingMembers.push_back(member);
    return true;
}

bool Reader::parseScalar(std::uint32_t& index) {
    const char16_t c = *m_p;
    if (c == u'"') {
        index = addNode(Document::Kind::string);
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        if (!parseString(offset, length))
            return false;
        Document::Node& node = m_doc.m_nodes[index];
        node.first = offset;
        node.count = length;
        return true;
    }
    if (c == u't' || c == u'f') {
        index = addNode(Document::Kind::boolean);
        m_doc.m_nodes[index].boolean = c == u't';
        return c == u't' ? parseWord(u"true", 4) : parseWord(u"false", 5);
    }
    if (c == u'n') {
        index = addNode(Document::Kind::null);
        return parseWord(u"null", 4);
    }
    index = addNode(Document::Kind::integer);
    return parseNumber(m_doc.m_nodes[index]);
}

// What follows the word is not checked here: in "truex" the word matches and run() then rejects
// the x.
bool Reader::parseWord(const char16_t* word, qsizetype length) {
    if (m_end - m_p < length || !std::equal(word, word + length, m_p))
        return false;
    m_p += length;
    return true;
}

// Appends the decoded text to the shared pool and returns its place as offset and length. m_p must
// be on the opening quote and, on success, ends up behind the closing one.
bool Reader::parseString(std::uint32_t& offset, std::uint32_t& length) {
    ++m_p; // opening quote
    std::vector<char16_t>& pool = m_doc.m_pool;
    const size_t start = pool.size();
    for (;;) {
        const char16_t* run = m_p;
        // Plain stretches are copied in one go; the run ends at a quote, a backslash, a raw
        // control character, which JSON forbids in strings, or the end of input.
        while (m_p < m_end && *m_p != u'"' && *m_p != u'\\' && *m_p >= 0x20)
            ++m_p;
        pool.insert(pool.end(), run, m_p);
        if (m_p == m_end || *m_p < 0x20)
            return false;
        if (*m_p++ == u'"')
            break;
        if (m_p == m_end)
            return false;
        char16_t unit = 0;
        switch (*m_p++) {
        case u'"': unit = u'"'; break;
        case u'\\': unit = u'\\'; break;
        case u'/': unit = u'/'; break;
        case u'b': unit = 0x08; break;
        case u'f': unit = 0x0C; break;
        case u'n': unit = u'\n'; break;
        case u'r': unit = u'\r'; break;
        case u't': unit = u'\t'; break;
        case u'u': {
            if (m_end - m_p < 4)
                return false;
            int value = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(m_p[i]);
                if (digit < 0)
                    return false;
                value = value * 16 + digit;
            }
            m_p += 4;
            // Surrogate escapes are stored as code units: a pair forms its
            // character again, a lone one survives instead of failing the parse.
            unit = char16_t(value);
            break;
        }
        default:
            return false;
        }
        pool.push_back(unit);
    }
    offset = std::uint32_t(start);
    length = std::uint32_t(pool.size() - start);
    return true;
}

bool Reader::parseNumber(Document::Node& node) {
    const char16_t* begin = m_p;
    const bool negative = next(u'-');
    const char16_t* digits = m_p;
    // A leading zero stands alone: "01" stops after the 0, and run() rejects the 1 that follows.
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
    if (!floating) {
        std::uint64_t magnitude = 0;
        bool overflow = false;
        for (const char16_t* d = digits; d < digitsEnd && !overflow; ++d) {
            const std::uint64_t digit = *d - u'0';
            // Tests before multiplying, since the product could wrap. With magnitude
            // 1844674407370955161 a next digit 5 just fits the 64-bit maximum, while 6 sets
            // overflow.
            overflow = magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
            magnitude = magnitude * 10 + digit;
        }
        constexpr std::uint64_t int64Max = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        if (!overflow && !negative && magnitude > int64Max) {
            node.kind = Document::Kind::unsignedInteger;
            node.unsignedInteger = magnitude;
            return true;
        }
        // -9223372036854775808 has a magnitude one above int64Max and still fits. Subtracting from
        // 0 in unsigned arithmetic negates it without signed overflow.
        if (!overflow && (magnitude <= int64Max || (negative && magnitude == int64Max + 1))) {
            node.kind = Document::Kind::integer;
            node.integer = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
            return true;
        }
        // Beyond 64 bits an integer is kept as the nearest double.
    }
    // from_chars needs char input and ignores the locale. The narrowing loses nothing, because the
    // checks above let through ASCII and nothing else.
    std::string ascii(begin, m_p);
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the decimal magnitude:
        // the value is 0.ddd times ten to the power (magnitude + exponent).
        qsizetype magnitude = 0;
        // "1e400" has magnitude 1 and exponent 400, so the sum is positive and the value becomes
        // infinity. "0.001e-400" has magnitude -2, the sum is -402, and the value becomes zero.
        const char16_t* d = digits;
        while (d < digitsEnd && *d == u'0')
            ++d;
        if (d < digitsEnd) {
            magnitude = digitsEnd - d;
        } else if (digitsEnd < m_p && *digitsEnd == u'.') {
            for (const char16_t* f = digitsEnd + 1; f < m_p && *f == u'0'; ++f)
                --magnitude;
        }
        long long exponent = 0;
        const char16_t* e = std::find_if(digits, m_p, [](char16_t c) { return c == u'e' || c == u'E'; });
        if (e < m_p) {
            const bool negativeExponent = e[1] == u'-';
            for (const char16_t* x = e + 1; x < m_p; ++x)
                if (isDigit(*x))
                    exponent = std::min(exponent * 10 + (*x - u'0'), 100000000LL);
            exponent = negativeExponent ? -exponent : exponent;
        }
        // from_chars leaves value untouched on a range error, so it is set here. Infinity is later
        // written as null by appendNumber.
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        value = negative ? -value : value;
    } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return false;
    }
    node.kind = Document::Kind::floating;
    node.floating = value;
    return true;
}

// Moves the elements above the mark into one block of m_elements. Inner arrays close first:
// "[1,[2,3]]" stores the inner pair at 0 and 1 and the outer pair at 2 and 3.
void Reader::closeArray(const Frame& frame) {
    Document::Node& node = m_doc.m_nodes[frame.node];
    node.first = std::uint32_t(m_doc.m_elements.size());
    node.count = std::uint32_t(m_pendingElements.size() - frame.mark);
    m_doc.m_elements.insert(m_doc.m_elements.end(), m_pendingElements.begin() + qsizetype(frame.mark),
                            m_pendingElements.end());
    m_pendingElements.resize(frame.mark);
}

// Same hand-over as closeArray, with repeated keys merged: {"a":1,"b":2,"a":3} stores a with 3 and
// then b with 2, so count is 2 although three members were pending.
void Reader::closeObject(const Frame& frame) {
    std::vector<Document::Member>& members = m_doc.m_members;
    const std::uint32_t first = std::uint32_t(members.size());
    const size_t pending = m_pendingMembers.size() - frame.mark;
    QHash<QStringView, std::uint32_t> positions;
    if (pending > kLinearKeyCheckLimit)
        positions.reserve(qsizetype(pending));
    for (size_t i = frame.mark; i < m_pendingMembers.size(); ++i) {
        const Document::Member& member = m_pendingMembers[i];
        const QStringView key = m_doc.key(member);
        // A repeated key keeps its first position and takes the later value.
        std::uint32_t found = std::numeric_limits<std::uint32_t>::max();
        if (pending > kLinearKeyCheckLimit) {
            const auto it = positions.constFind(key);
            if (it != positions.constEnd())
                found = it.value();
            else
                positions.insert(key, std::uint32_t(members.size()));
        } else {
            for (std::uint32_t j = first; j < members.size(); ++j) {
                if (members[j].keyLength == member.keyLength && m_doc.key(members[j]) == key) {
                    found = j;
                    break;
                }
            }
        }
        if (found != std::numeric_limits<std::uint32_t>::max())
            members[found].value = member.value;
        else
            members.push_back(member);
    }
    Document::Node& node = m_doc.m_nodes[frame.node];
    node.first = first;
    node.count = std::uint32_t(members.size() - first);
    m_pendingMembers.resize(frame.mark);
}

// Strings are copied into the document's pool, so the input text may go away after the call.
std::optional<Document> Document::parse(QStringView text) {
    return Reader(text).run();
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// The mask test catches the whole surrogate range 0xD800 to 0xDFFF, so appendEscaped stops at each
// one and can check for a partner.
bool needsEscape(char16_t c) {
    return c < 0x20 || c == u'"' || c == u'\\' || (c & 0xF800) == 0xD800;
}

void putUnicodeEscape(TextBuffer& out, char16_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char text[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                         hex[unit & 0xF]};
    out.putAscii(text, 6);
}

} // namespace

void appendEscaped(TextBuffer& out, QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    out.ensure(text.size());
    while (p < end) {
        const char16_t* run = p;
        while (p < end && !needsEscape(*p))
            ++p;
        out.put(QStringView(run, p - run));
        if (p == end)
            break;
        const char16_t c = *p++;
        switch (c) {
        case u'"': out.putAscii("\\\"", 2); break;
        case u'\\': out.putAscii("\\\\", 2); break;
        case 0x08: out.putAscii("\\b", 2); break;
        case u'\t': out.putAscii("\\t", 2); break;
        case u'\n': out.putAscii("\\n", 2); break;
        case 0x0C: out.putAscii("\\f", 2); break;
        case u'\r': out.putAscii("\\r", 2); break;
        default:
            // A proper pair is written as it is; a lone surrogate becomes an escape, so it adds no
            // malformed UTF-16 to the output and parses back to the same unit.
            if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
                out.put(c);
                out.put(*p++);
            } else {
                putUnicodeEscape(out, c); // other controls and unpaired surrogates
            }
        }
    }
}

void appendQuoted(TextBuffer& out, QStringView text) {
    out.put(u'"');
    appendEscaped(out, text);
    out.put(u'"');
}

QString escaped(QStringView text) {
    TextBuffer out(text.size() + 16);
    appendEscaped(out, text);
    return out.take();
}

// Doubles are written in the shortest form that reads back to the same value,
// laid out the way ECMAScript's Number-to-String does it (plain digits from
// 1e-6 up to below 1e21, otherwise "1.5e-7" / "1e+21" with no zero padding of
// the exponent, which reads better than C's "1e-07"), with one addition: a
// whole number in plain digits keeps ".0", so the value still reads as a
// double and writing the output again gives the same text.
void appendNumber(TextBuffer& out, double value) {
    if (!std::isfinite(value)) {
        out.putAscii("null", 4);
        return;
    }
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    if (std::signbit(value))
        out.put(u'-');
    char buffer[40];
    // Without a precision to_chars gives the shortest digits that round-trip. 1234.5 comes out as
    // 1.2345e+03: digits 12345, k 5, exponent 3 and n 4, so the point goes after the fourth digit.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const char* const text = buffer;
    const char* const exponentMark = std::find(text, static_cast<const char*>(result.ptr), 'e');
    char digits[24];
    int k = 0;
    for (const char* c = text; c < exponentMark; ++c)
        if (*c != '.')
            digits[k++] = *c;
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so a plus is stepped over.
    std::from_chars(exponentMark + (exponentMark[1] == '+' ? 2 : 1), result.ptr, exponent);
    const int n = exponent + 1; // position of the decimal point relative to the digits
    // Whole numbers: 100 has the single digit 1 with k 1 and n 3, so two zeros and ".0" follow.
    // The reservation covers both, which lets the loop write unchecked.
    if (k <= n && n <= 21) {
        out.putAscii(digits, k);
        out.ensure(n - k + 2);
        for (int i = k; i < n; ++i)
            out.putUnchecked(u'0');
        out.putAscii(".0", 2);
    } else if (0 < n && n <= 21) {
        out.putAscii(digits, n);
        out.put(u'.');
        out.putAscii(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        out.putAscii("0.", 2);
        for (int i = n; i < 0; ++i)
            out.put(u'0');
        out.putAscii(digits, k);
    } else {
        out.put(char16_t(digits[0]));
        if (k > 1) {
            out.put(u'.');
            out.putAscii(digits + 1, k - 1);
        }
        char exponentText[8];
        const auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, std::abs(n - 1));
        out.putAscii(n - 1 < 0 ? "e-" : "e+", 2);
        out.putAscii(exponentText, written.ptr - exponentText);
    }
}

void appendNumber(TextBuffer& out, std::int64_t value) {
    // The longest value, a minus sign and 19 digits, takes 20 characters; to_chars adds no
    // terminator, so the length comes from the end pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.putAscii(buffer, result.ptr - buffer);
}

void appendNumber(TextBuffer& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.putAscii(buffer, result.ptr - buffer);
}

// Walks the tree with an explicit stack, so nesting depth is not limited by the call stack. In the
// indented layout depth shifts the lines after the first by two spaces a level, for a value placed
// inside text already indented.
void appendValue(TextBuffer& out, const Document& document, std::uint32_t node, Layout layout, int depth) {
    struct Frame {
        std::uint32_t node;
        std::uint32_t next;
    };
    std::vector<Frame> stack;
    const bool indented = layout == Layout::indented;
    const auto newLine = [&](size_t level) {
        if (indented) {
            out.put(u'\n');
            out.putSpaces(qsizetype(2 * (level + size_t(depth))));
        }
    };
    // Writes a scalar or opens a container; returns true when it opened one.
    const auto open = [&](std::uint32_t index) {
        const Document::Node& value = document.node(index);
        switch (value.kind) {
        case Document::Kind::null: out.putAscii("null", 4); return false;
        case Document::Kind::boolean: value.boolean ? out.putAscii("true", 4) : out.putAscii("false", 5); return false;
        case Document::Kind::integer: appendNumber(out, value.integer); return false;
        case Document::Kind::unsignedInteger: appendNumber(out, value.unsignedInteger); return false;
        case Document::Kind::floating: appendNumber(out, value.floating); return false;
        case Document::Kind::string: appendQuoted(out, document.text(value)); return false;
        case Document::Kind::array:
        case Document::Kind::object: break;
        }
        const bool object = value.kind == Document::Kind::object;
        // Empty containers are written whole and not pushed, so no line break appears between
        // their brackets.
        if (value.count == 0) {
            out.putAscii(object ? "{}" : "[]", 2);
            return false;
        }
        out.put(object ? u'{' : u'[');
        stack.push_back({index, 0});
        return true;
    };
    open(node);
    while (!stack.empty()) {
        const Document::Node& container = document.node(stack.back().node);
        const bool object = container.kind == Document::Kind::object;
        const std::uint32_t position = stack.back().next;
        // The children are all written. After the pop the stack size is the container's own level,
        // so the closing bracket lines up with the line that opened it.
        if (position == container.count) {
            stack.pop_back();
            newLine(stack.size());
            out.put(object ? u'}' : u']');
            continue;
        }
        // Advance before open(), which may push a frame and leave back() referring to the child.
        // container points into the document and is unaffected by that push.
        ++stack.back().next;
        if (position > 0)
            out.put(u',');
        newLine(stack.size());
        if (object) {
            const Document::Member& member = document.member(container, position);
            appendQuoted(out, document.key(member));
            indented ? out.putAscii(": ", 2) : out.put(u':');
            open(member.value);
        } else {
            open(document.element(container, position));
        }
    }
}

QString write(const Document& document, Layout layout) {
    TextBuffer out(1024);
    appendValue(out, document, Document::root(), layout);
    return out.take();
}

} // namespace json_text
