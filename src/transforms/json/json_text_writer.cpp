/*
 * Reads JSON text through a handler-driven Reader and writes it again, compact or indented, into a
 * growing TextBuffer. A DocumentBuilder turns the reader's events into the flat arrays of a
 * Document, which appendValue later walks; a StreamWriter turns the same events directly into
 * output. reformat takes the streaming path first and reads the text a second time into a Document
 * when an object repeats a key. Both paths share the number and string writers, so they spell
 * values alike. Handlers rely on the reader's order of calls: a key comes before its member's
 * value, and containers close innermost first.
 */
#include "transforms/json/json_text_writer.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace json_text {

// ---------------------------------------------------------------------------
// TextBuffer

TextBuffer::TextBuffer(qsizetype expectedSize) {
    if (expectedSize > 0)
        grow(expectedSize);
}

// Makes room for `count` more units after the m_size already written. Doubling keeps the total
// copying of many small appends linear, and 64 is the smallest allocation: with 60 of 64 units
// used, a request for 10 gives max(70, 128, 64) = 128.
void TextBuffer::grow(qsizetype count) {
    const qsizetype needed = m_size + count;
    const qsizetype capacity = std::max({needed, m_capacity * 2, qsizetype(64)});
    // Growing resize leaves the new units uninitialised; they are written before take().
    m_text.resize(capacity);
    // The resize may have moved the characters, so the cached pointer has to be fetched again
    // before anything is written.
    m_data = reinterpret_cast<char16_t*>(m_text.data());
    m_capacity = capacity;
}

// Room is made before the target address is computed, because growing can replace m_data. For the
// same reason `text` must not point into this buffer.
void TextBuffer::put(QStringView text) {
    ensure(text.size());
    std::copy_n(text.utf16(), text.size(), m_data + m_size);
    m_size += text.size();
}

void TextBuffer::putAscii(const char* text, qsizetype length) {
    ensure(length);
    // The cast through uchar keeps a char above 0x7F from being sign-extended where char is
    // signed.
    for (qsizetype i = 0; i < length; ++i)
        m_data[m_size++] = char16_t(uchar(text[i]));
}

void TextBuffer::putSpaces(qsizetype count) {
    ensure(count);
    std::fill_n(m_data + m_size, count, u' ');
    m_size += count;
}

// Cuts the string down to the units really written, which drops the uninitialised tail. The
// pointer and both sizes are reset so that nothing more is written through a pointer to the string
// that was handed out.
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

// Accepts both letter cases and answers -1 for anything else, which parseString takes as a broken
// escape.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A strict RFC 8259 reader that reports what it reads to a handler:
//   nullValue(), booleanValue(bool), integerValue(int64), unsignedValue(uint64),
//   floatingValue(double), stringValue(QStringView), key(QStringView),
//   beginArray(), endArray(), beginObject(), endObject()
// each returning false to stop. String views are valid during the call only.
template <typename Handler>
class Reader final {
public:
    // Neither the text nor the handler is copied, so both must outlive the reader. One reader
    // serves one run, since m_p only moves forward.
    Reader(QStringView text, Handler& handler)
        : m_p(text.utf16()), m_end(text.utf16() + text.size()), m_handler(handler) {}

    // Returns true when the whole text was one JSON value and no handler call answered false. A
    // syntax error and a handler that stops both give false, so a handler that needs to tell them
    // apart must remember why it stopped.
    bool run();

private:
    void skipWhitespace() {
        while (m_p < m_end && isJsonWhitespace(*m_p))
            ++m_p;
    }
    // The end of the text counts as a mismatch, so callers need no bounds check of their own, and
    // on a mismatch the position stays put.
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
    std::vector<bool> m_inObject; // one entry per open container
    std::vector<char16_t> m_scratch; // strings with escapes are decoded here
};

template <typename Handler>
bool Reader<Handler>::run() {
    if (m_end - m_p >= qsizetype(std::numeric_limits<std::int32_t>::max()))
        return false; // offsets are 32-bit; nobody formats gigabytes of JSON here
    if (m_p < m_end && *m_p == 0xFEFF)
        ++m_p;
    // Each turn reads one value, with m_inObject standing in for a call stack. For [1,{}] the
    // first turn opens the array, the second reads 1 and the comma, and the third opens and closes
    // the object, after which the inner loop closes the array and finds the end.
    for (;;) {
        // A value is expected here.
        skipWhitespace();
        if (m_p == m_end)
            return false;
        const char16_t open = *m_p;
        if (open == u'[' || open == u'{') {
            ++m_p;
            const bool object = open == u'{';
            if (!(object ? m_handler.beginObject() : m_handler.beginArray()))
                return false;
            m_inObject.push_back(object);
            skipWhitespace();
            // A bracket that closes at once makes an empty container, which is then handled below
            // like any finished value. Otherwise an object must start with a key, while an array
            // goes straight on to its first value.
            if (!next(object ? u'}' : u']')) {
                if (object && !parseKey())
                    return false;
                continue;
            }
            m_inObject.pop_back();
            if (!(object ? m_handler.endObject() : m_handler.endArray()))
                return false;
        } else if (!parseScalar()) {
            return false;
        }
        // After a value: a separator, or closing brackets (each of which
        // completes another value), or the end of the text.
        for (;;) {
            skipWhitespace();
            // Outside all containers the single top-level value is complete, so only whitespace
            // may have followed it.
            if (m_inObject.empty())
                return m_p == m_end;
            const bool object = m_inObject.back();
            if (next(u',')) {
                if (object) {
                    skipWhitespace();
                    if (!parseKey())
                        return false;
                }
                // Going back to the outer loop demands another value, which is why "[1,]" fails.
                // In an object the key demanded just above rejects "{\"a\":1,}".
                break;
            }
            if (!next(object ? u'}' : u']'))
                return false;
            m_inObject.pop_back();
            if (!(object ? m_handler.endObject() : m_handler.endArray()))
                return false;
        }
    }
}

// Reads a member's name and the colon after it. The handler gets the key before the next string is
// read, as a key with escapes lives in m_scratch and would be overwritten. It also gets it before
// the colon is checked, so a reported key does not mean that the member is well formed.
template <typename Handler>
bool Reader<Handler>::parseKey() {
    QStringView key;
    if (m_p == m_end || *m_p != u'"' || !parseString(key) || !m_handler.key(key))
        return false;
    skipWhitespace();
    return next(u':');
}

// The caller has already skipped whitespace and made sure that a character is left. Whatever
// starts none of the other scalars goes to parseNumber, which rejects it if it is no number
// either.
template <typename Handler>
bool Reader<Handler>::parseScalar() {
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

// Checks the remaining length first so that the comparison can't run past the text. Only the word
// itself is matched; in "truex" the leftover "x" is refused by run(), which expects a separator or
// the end there.
template <typename Handler>
bool Reader<Handler>::parseWord(const char16_t* word, qsizetype length) {
    if (m_end - m_p < length || !std::equal(word, word + length, m_p))
        return false;
    m_p += length;
    return true;
}

// Expects m_p at the opening quote and leaves it after the closing one. A string without escapes
// is returned as a view of the input, at no copying cost; one with escapes is a view of m_scratch,
// which the next such string overwrites.
template <typename Handler>
bool Reader<Handler>::parseString(QStringView& value) {
    ++m_p; // opening quote
    const char16_t* run = m_p;
    while (m_p < m_end && *m_p != u'"' && *m_p != u'\\' && *m_p >= 0x20)
        ++m_p;
    if (m_p < m_end && *m_p == u'"') {
        value = QStringView(run, m_p++ - run); // no escapes: the input itself
        return true;
    }
    // The scan stopped at a backslash, a raw control character or the end of the text. What was
    // read so far moves to m_scratch, and the loop goes on from there.
    m_scratch.assign(run, m_p);
    for (;;) {
        // At the top of the loop m_p is at the end, a control character, a quote or a backslash,
        // because the scans stop nowhere else. With the first two refused here, anything but a
        // quote below must be a backslash.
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
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(m_p[i]);
                if (digit < 0)
                    return false;
                // Each digit shifts the earlier ones up by four bits: 00e9 gives 0, 0, 14 and then
                // 14 * 16 + 9 = 233.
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

// Walks the number by the JSON grammar first, noting where its parts end, and converts it
// afterwards. Without a fraction or exponent it is reported as a signed or unsigned 64-bit integer
// if it fits; everything else goes through a double.
template <typename Handler>
bool Reader<Handler>::parseNumber() {
    const char16_t* begin = m_p;
    const bool negative = next(u'-');
    const char16_t* digits = m_p;
    // A leading zero stands alone. In "01" the number ends after the 0, and run() then refuses the
    // 1 for want of a separator.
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
    // Equals m_p at the end when there is no exponent, which the range handling below uses to tell
    // the two cases apart.
    const char16_t* exponentMark = m_p;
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
            // Tests before multiplying, since the unsigned product would wrap unnoticed. With
            // 1844674407370955161 read so far, a final 5 still fits (the bound is the same
            // number), but a final 6 lowers the bound to ...160 and counts as overflow.
            overflow = magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
            magnitude = magnitude * 10 + digit;
        }
        constexpr std::uint64_t int64Max = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        // Only positive values above the signed range are reported as unsigned, so a handler sees
        // integerValue for every integer that fits both types.
        if (!overflow && !negative && magnitude > int64Max)
            return m_handler.unsignedValue(magnitude);
        // The negative range reaches one further than the positive one, so 9223372036854775808 is
        // accepted with a minus sign. Subtracting from an unsigned zero avoids negating a signed
        // value that has no positive counterpart.
        if (!overflow && (magnitude <= int64Max || (negative && magnitude == int64Max + 1)))
            return m_handler.integerValue(negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude));
        // Beyond 64 bits an integer is kept as the nearest double.
    }
    char buffer[64];
    std::string longNumber;
    char* ascii = buffer;
    const qsizetype length = m_p - begin;
    // Digits are unlimited in JSON, so a number longer than the stack buffer gets a heap string
    // instead.
    if (length > qsizetype(sizeof buffer)) {
        longNumber.resize(size_t(length));
        ascii = longNumber.data();
    }
    std::transform(begin, m_p, ascii, [](char16_t c) { return char(c); });
    double value = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + length, value);
    if (error == std::errc::result_out_of_range) {
        // The value is 0.ddd times ten to the power (magnitude + exponent).
        // Too small for a double reads as zero; too large is refused, as a
        // formatter that turned a number into null or infinity would lose data.
        qsizetype magnitude = 0;
        // Finds where the first significant digit stands. 1e400 has one digit before the point, so
        // magnitude is 1; 0.001e-400 has none and two zeros after the point, so it is -2.
        const char16_t* d = digits;
        while (d < digitsEnd && *d == u'0')
            ++d;
        if (d < digitsEnd) {
            magnitude = digitsEnd - d;
        } else if (digitsEnd < exponentMark && *digitsEnd == u'.') {
            for (const char16_t* f = digitsEnd + 1; f < exponentMark && *f == u'0'; ++f)
                --magnitude;
        }
        long long exponent = 0;
        if (exponentMark < m_p) {
            // The digit test passes over an optional sign, and the cap keeps a very long exponent
            // from overflowing.
            for (const char16_t* x = exponentMark + 1; x < m_p; ++x)
                if (isDigit(*x))
                    exponent = std::min(exponent * 10 + (*x - u'0'), 100000000LL);
            exponent = exponentMark[1] == u'-' ? -exponent : exponent;
        }
        // A positive sum means the number was too large: 1e400 gives 1 + 400 = 401 and is refused,
        // while 1e-400 gives 1 - 400 = -399 and becomes zero.
        if (magnitude + exponent > 0)
            return false;
        // The sign is kept, so a tiny negative number is written as "-0.0".
        value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || end != ascii + length) {
        return false;
    }
    return m_handler.floatingValue(value);
}

// Objects up to this size are checked for repeated keys by direct comparison;
// larger ones use a hash so that huge objects stay linear.
constexpr std::uint32_t kLinearKeyCheckLimit = 12;

} // namespace

// Collects the reader's events into a Document. Children of open containers wait in the pending
// vectors, because a nested container's children arrive between those of its parent; on closing
// they move as one block into the document, where a node needs only a start index and a count.
class DocumentBuilder final {
public:
    explicit DocumentBuilder(qsizetype textSize) {
        // Reserved address space costs nothing until it is written; the pool
        // never holds more than the text, so it never has to move.
        m_doc.m_pool.reserve(size_t(textSize));
        // An estimate, not a bound: text dense with short values makes the vector grow and move,
        // so a reference returned by add() holds only until the next node is added.
        m_doc.m_nodes.reserve(size_t(textSize / 16 + 1));
    }

    bool nullValue() { return add(Document::Kind::null), true; }
    bool booleanValue(bool value) { return add(Document::Kind::boolean).boolean = value, true; }
    bool integerValue(std::int64_t value) { return add(Document::Kind::integer).integer = value, true; }
    bool unsignedValue(std::uint64_t value) {
        return add(Document::Kind::unsignedInteger).unsignedInteger = value, true;
    }
    bool floatingValue(double value) { return add(Document::Kind::floating).floating = value, true; }
    bool stringValue(QStringView value) {
        // The characters go to the pool and the node records only their offset and length, as the
        // view is no longer valid once the call returns.
        const std::uint32_t offset = pool(value);
        Document::Node& node = add(Document::Kind::string);
        node.first = offset;
        node.count = std::uint32_t(value.size());
        return true;
    }
    // The value index is a placeholder. The value that follows immediately fills it in through
    // add().
    bool key(QStringView key) {
        m_pendingMembers.push_back({pool(key), std::uint32_t(key.size()), 0});
        return true;
    }
    bool beginArray() {
        add(Document::Kind::array);
        // The mark is taken after add(), which may have just appended this array to its parent's
        // pending elements. Taken earlier, the array would count itself among its own children.
        m_open.push_back(m_pendingElements.size());
        return true;
    }
    bool beginObject() {
        add(Document::Kind::object);
        m_open.push_back(m_pendingMembers.size());
        return true;
    }
    bool endArray();
    bool endObject();

    Document take() { return std::move(m_doc); }

private:
    // Creates the node and hands it to the container it sits in.
    Document::Node& add(Document::Kind kind) {
        // The node's index is its place in creation order, so the top-level value gets 0, the
        // index root() returns. The parent is served before a new container is pushed, or the
        // container would become its own parent.
        const auto index = std::uint32_t(m_doc.m_nodes.size());
        if (!m_containers.empty()) {
            if (m_doc.m_nodes[m_containers.back()].kind == Document::Kind::object)
                m_pendingMembers.back().value = index;
            else
                m_pendingElements.push_back(index);
        }
        if (kind == Document::Kind::array || kind == Document::Kind::object)
            m_containers.push_back(index);
        m_doc.m_nodes.emplace_back();
        m_doc.m_nodes.back().kind = kind;
        return m_doc.m_nodes.back();
    }
    // Returns an offset rather than a pointer. Offsets fit 32 bits because run() refuses longer
    // texts and decoded strings are never longer than their source.
    std::uint32_t pool(QStringView text) {
        const auto offset = std::uint32_t(m_doc.m_pool.size());
        m_doc.m_pool.insert(m_doc.m_pool.end(), text.utf16(), text.utf16() + text.size());
        return offset;
    }

    Document m_doc;
    std::vector<std::uint32_t> m_containers; // node of each open container
    std::vector<size_t> m_open;              // where each open container's children start
    std::vector<std::uint32_t> m_pendingElements;
    std::vector<Document::Member> m_pendingMembers;
};

// Moves the elements after the mark into one consecutive block. For [1,[2]] the inner array closes
// first and stores node 3 at position 0; the outer one then stores nodes 1 and 2 from position 1,
// so its first is 1 and its count 2.
bool DocumentBuilder::endArray() {
    Document::Node& node = m_doc.m_nodes[m_containers.back()];
    const size_t mark = m_open.back();
    node.first = std::uint32_t(m_doc.m_elements.size());
    node.count = std::uint32_t(m_pendingElements.size() - mark);
    m_doc.m_elements.insert(m_doc.m_elements.end(), m_pendingElements.begin() + qsizetype(mark),
                            m_pendingElements.end());
    m_pendingElements.resize(mark);
    m_containers.pop_back();
    m_open.pop_back();
    return true;
}

// Moves the object's members into one block and merges repeated keys on the way. For
// {"a":1,"b":2,"a":3} the third member finds "a" at the first place and redirects it to the node
// of 3, so the count is 2 and the node of 1 stays behind unreferenced. Nested objects have already
// closed, so their members all lie before `first`.
bool DocumentBuilder::endObject() {
    std::vector<Document::Member>& members = m_doc.m_members;
    const size_t mark = m_open.back();
    const auto first = std::uint32_t(members.size());
    const size_t pending = m_pendingMembers.size() - mark;
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    QHash<QStringView, std::uint32_t> positions; // the pool never moves while an object closes
    if (pending > kLinearKeyCheckLimit)
        positions.reserve(qsizetype(pending));
    for (size_t i = mark; i < m_pendingMembers.size(); ++i) {
        const Document::Member& member = m_pendingMembers[i];
        const QStringView key = m_doc.key(member);
        // A repeated key keeps its first position and takes the later value.
        std::uint32_t found = none;
        // The hash maps a key to its place in m_members, so lookups cost the same however many
        // members came before.
        if (pending > kLinearKeyCheckLimit) {
            const auto it = positions.constFind(key);
            if (it != positions.constEnd())
                found = it.value();
            else
                positions.insert(key, std::uint32_t(members.size()));
        } else {
            // Starts at `first`, as equal keys in other objects are no repeats. Comparing lengths
            // first spares most character comparisons.
            for (std::uint32_t j = first; j < members.size() && found == none; ++j)
                if (members[j].keyLength == member.keyLength && m_doc.key(members[j]) == key)
                    found = j;
        }
        if (found != none)
            members[found].value = member.value;
        else
            members.push_back(member);
    }
    Document::Node& node = m_doc.m_nodes[m_containers.back()];
    node.first = first;
    node.count = std::uint32_t(members.size() - first);
    m_pendingMembers.resize(mark);
    m_containers.pop_back();
    m_open.pop_back();
    return true;
}

// Gives nothing when the text is not accepted; the partly built document then goes away with the
// builder.
std::optional<Document> Document::parse(QStringView text) {
    DocumentBuilder builder(text.size());
    if (!Reader<DocumentBuilder>(text, builder).run())
        return std::nullopt;
    return builder.take();
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// The mask matches D800 to DFFF, so surrogates stop the fast run too, and appendEscaped can decide
// whether they form a pair.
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

// Copies stretches that need no escape in one go and handles the characters between them singly.
// Other text, including "/" and non-ASCII characters, is written as it is.
void appendEscaped(TextBuffer& out, QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    // Escaping never shortens the text, so at least this much room is needed.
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
            // A complete pair is copied as the character it forms. A half on its own is escaped,
            // which keeps the output valid Unicode and reads back to the same unit.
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

// Returns the escaped text without surrounding quotes; the 16 extra units leave room for a few
// escapes before the buffer has to grow.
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
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(value)) {
        out.putAscii("null", 4);
        return;
    }
    // Tests the sign bit rather than comparing with zero, so that negative zero keeps its minus.
    if (std::signbit(value))
        out.put(u'-');
    char buffer[40];
    // Scientific form gives the shortest digits and the exponent separately, so the layout can be
    // chosen afterwards. The sign is already written, hence the absolute value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const char* const text = buffer;
    const char* const exponentMark = std::find(text, static_cast<const char*>(result.ptr), 'e');
    char digits[24];
    int k = 0;
    for (const char* c = text; c < exponentMark; ++c)
        if (*c != '.')
            digits[k++] = *c;
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over.
    std::from_chars(exponentMark + (exponentMark[1] == '+' ? 2 : 1), result.ptr, exponent);
    const int n = exponent + 1; // position of the decimal point relative to the digits
    // All digits stand before the point: 1500 has the digits 15 and n = 4, so two zeros and ".0"
    // follow, giving "1500.0".
    if (k <= n && n <= 21) {
        out.putAscii(digits, k);
        out.ensure(n - k + 2);
        for (int i = k; i < n; ++i)
            out.putUnchecked(u'0');
        out.putAscii(".0", 2);
    } else if (0 < n && n <= 21) {
        // The point falls between the digits: 12.5 has the digits 125 and n = 2.
        out.putAscii(digits, n);
        out.put(u'.');
        out.putAscii(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        // The point comes before all digits, with -n zeros after it: 0.00015 has the digits 15 and
        // n = -3, which gives "0." + "000" + "15".
        out.putAscii("0.", 2);
        for (int i = n; i < 0; ++i)
            out.put(u'0');
        out.putAscii(digits, k);
    } else {
        // One digit stands before the point here, so the exponent to print is n - 1.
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

// The longest 64-bit integer takes 20 characters with its sign. No ".0" is added, so integers and
// doubles stay distinct when read again.
void appendNumber(TextBuffer& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.putAscii(buffer, result.ptr - buffer);
}

void appendNumber(TextBuffer& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.putAscii(buffer, result.ptr - buffer);
}

// Writes the value at `node` and everything below it, using an explicit stack so that deep nesting
// can't exhaust the call stack. `depth` shifts the indentation for a value placed inside other
// output; the first line gets none, as the caller has already positioned it.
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
        // Empty containers are finished at once and get no frame, so they stay on one line even
        // when indented.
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
        if (position == container.count) {
            stack.pop_back();
            // The frame is popped first, which puts the closing bracket at the indentation of the
            // line that opened the container.
            newLine(stack.size());
            out.put(object ? u'}' : u']');
            continue;
        }
        // Advanced before the child is opened, because open() may push the child's frame, and
        // back() would then be the wrong one.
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

// ---------------------------------------------------------------------------
// Reformatting without a document

namespace {

// Writes every value as the reader reports it. Repeated keys are the one
// thing it cannot do in passing (a later value moves to an earlier place), so
// it stops at the first one and the caller falls back to a document.
class StreamWriter final {
public:
    StreamWriter(TextBuffer& out, Layout layout) : m_out(out), m_indented(layout == Layout::indented) {}

    bool nullValue() { return beforeValue(), m_out.putAscii("null", 4), true; }
    bool booleanValue(bool value) {
        beforeValue();
        value ? m_out.putAscii("true", 4) : m_out.putAscii("false", 5);
        return true;
    }
    bool integerValue(std::int64_t value) { return beforeValue(), appendNumber(m_out, value), true; }
    bool unsignedValue(std::uint64_t value) { return beforeValue(), appendNumber(m_out, value), true; }
    bool floatingValue(double value) { return beforeValue(), appendNumber(m_out, value), true; }
    bool stringValue(QStringView value) { return beforeValue(), appendQuoted(m_out, value), true; }
    bool beginArray() { return open(false, u'['); }
    bool beginObject() { return open(true, u'{'); }
    bool endArray() { return close(u']'); }
    bool endObject() { return close(u'}'); }
    bool key(QStringView key);

    bool stoppedAtRepeatedKey() const { return m_repeatedKey; }

private:
    // What is known of one open container: its children so far, and where its keys begin in m_keys
    // and m_keyText, so that closing it can drop them. manyKeys stays null until an object
    // outgrows direct comparison.
    struct Level {
        bool object = false;
        std::uint32_t count = 0;
        size_t keysStart = 0;
        size_t keyTextStart = 0;
        std::unique_ptr<QSet<QString>> manyKeys;
    };

    void newLine() {
        if (m_indented) {
            m_out.put(u'\n');
            m_out.putSpaces(qsizetype(2 * m_levels.size()));
        }
    }
    // Places the separator for an array element. The top-level value needs none, and key() has
    // counted and placed the values of an object.
    void beforeValue() {
        if (m_levels.empty() || m_levels.back().object)
            return; // a member's key has already placed it
        if (m_levels.back().count++ > 0)
            m_out.put(u',');
        newLine();
    }
    bool open(bool object, char16_t bracket) {
        // Must run before the new level is pushed, as the comma and the indentation belong to the
        // parent.
        beforeValue();
        m_out.put(bracket);
        m_levels.push_back({object, 0, m_keys.size(), m_keyText.size(), nullptr});
        return true;
    }
    bool close(char16_t bracket) {
        // The level is read out before it is popped, since the reference dies with it. The line
        // break comes after the pop, so the bracket lines up with the parent's level.
        const Level& level = m_levels.back();
        const bool empty = level.count == 0;
        m_keys.resize(level.keysStart);
        m_keyText.resize(level.keyTextStart);
        m_levels.pop_back();
        if (!empty)
            newLine();
        m_out.put(bracket);
        return true;
    }
    bool isRepeated(Level& level, QStringView key);

    TextBuffer& m_out;
    const bool m_indented;
    bool m_repeatedKey = false;
    std::vector<Level> m_levels;
    // Keys of the open objects, for spotting repeats; small objects compare
    // directly, large ones switch to a set.
    std::vector<char16_t> m_keyText;
    std::vector<std::pair<size_t, size_t>> m_keys;
};

// Returning false makes the reader stop, and the flag lets reformat tell this from broken text.
// The check comes before any output for the key.
bool StreamWriter::key(QStringView key) {
    Level& level = m_levels.back();
    if (isRepeated(level, key)) {
        m_repeatedKey = true;
        return false;
    }
    if (level.count++ > 0)
        m_out.put(u',');
    newLine();
    appendQuoted(m_out, key);
    m_indented ? m_out.putAscii(": ", 2) : m_out.put(u':');
    return true;
}

// Tells whether the open object already has this key and remembers it if not. Keys of nested
// objects were dropped when those closed, so everything from keysStart on belongs to this object.
bool StreamWriter::isRepeated(Level& level, QStringView key) {
    if (level.manyKeys) {
        if (level.manyKeys->contains(key.toString()))
            return true;
        level.manyKeys->insert(key.toString());
        return false;
    }
    // Keys are stored as offset and length because m_keyText may move as it grows.
    const auto stored = [this](size_t i) {
        return QStringView(m_keyText.data() + m_keys[i].first, qsizetype(m_keys[i].second));
    };
    for (size_t i = level.keysStart; i < m_keys.size(); ++i)
        if (stored(i) == key)
            return true;
    if (m_keys.size() - level.keysStart < kLinearKeyCheckLimit) {
        m_keys.emplace_back(m_keyText.size(), size_t(key.size()));
        m_keyText.insert(m_keyText.end(), key.utf16(), key.utf16() + key.size());
        return false;
    }
    // The thirteenth distinct key gets here: the twelve stored ones are copied into the set
    // together with it, and from then on only the set is consulted.
    level.manyKeys = std::make_unique<QSet<QString>>();
    for (size_t i = level.keysStart; i < m_keys.size(); ++i)
        level.manyKeys->insert(stored(i).toString());
    level.manyKeys->insert(key.toString());
    return false;
}

} // namespace

// Gives nothing when the text is not accepted. Numbers are rewritten in the writers' own form, so
// 1e2 comes out as 100.0.
std::optional<QString> reformat(QStringView text, Layout layout) {
    // Only a starting size; indentation can exceed the doubled length, and the buffer then grows.
    TextBuffer out(layout == Layout::indented ? text.size() * 2 + 64 : text.size() + 64);
    StreamWriter writer(out, layout);
    if (Reader<StreamWriter>(text, writer).run())
        return out.take();
    if (!writer.stoppedAtRepeatedKey())
        return std::nullopt;
    // Starts over from the original text, and the partial output is discarded. The rest of the
    // text has not been read yet, so this can still fail.
    const std::optional<Document> document = Document::parse(text);
    if (!document)
        return std::nullopt;
    return write(*document, layout);
}

} // namespace json_text
