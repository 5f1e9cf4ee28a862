#include "transforms/json/json_writer.h"

#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

namespace json_text {

// ---------------------------------------------------------------------------
// Writer

namespace {

bool needsEscape(char16_t c) {
    return c < 0x20 || c == u'"' || c == u'\\' || (c & 0xF800) == 0xD800;
}

void putUnicodeEscape(TextBuffer& out, char16_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    const char text[] = {'\\',           'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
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
        case u'"':
            out.putAscii("\\\"", 2);
            break;
        case u'\\':
            out.putAscii("\\\\", 2);
            break;
        case 0x08:
            out.putAscii("\\b", 2);
            break;
        case u'\t':
            out.putAscii("\\t", 2);
            break;
        case u'\n':
            out.putAscii("\\n", 2);
            break;
        case 0x0C:
            out.putAscii("\\f", 2);
            break;
        case u'\r':
            out.putAscii("\\r", 2);
            break;
        default:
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
    if (std::signbit(value))
        out.put(u'-');
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const char* const text = buffer;
    const char* const exponentMark = std::find(text, static_cast<const char*>(result.ptr), 'e');
    char digits[24];
    int k = 0;
    for (const char* c = text; c < exponentMark; ++c)
        if (*c != '.')
            digits[k++] = *c;
    int exponent = 0;
    std::from_chars(exponentMark + (exponentMark[1] == '+' ? 2 : 1), result.ptr, exponent);
    const int n = exponent + 1; // position of the decimal point relative to the digits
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
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.putAscii(buffer, result.ptr - buffer);
}

void appendNumber(TextBuffer& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.putAscii(buffer, result.ptr - buffer);
}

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
        case Document::Kind::null:
            out.putAscii("null", 4);
            return false;
        case Document::Kind::boolean:
            value.boolean ? out.putAscii("true", 4) : out.putAscii("false", 5);
            return false;
        case Document::Kind::integer:
            appendNumber(out, value.integer);
            return false;
        case Document::Kind::unsignedInteger:
            appendNumber(out, value.unsignedInteger);
            return false;
        case Document::Kind::floating:
            appendNumber(out, value.floating);
            return false;
        case Document::Kind::numberText:
            out.put(document.text(value));
            return false;
        case Document::Kind::string:
            appendQuoted(out, document.text(value));
            return false;
        case Document::Kind::array:
        case Document::Kind::object:
            break;
        }
        const bool object = value.kind == Document::Kind::object;
        if (value.count == 0) {
            out.putAscii(object ? "{}" : "[]", 2);
            return false;
        }
        out.put(object ? u'{' : u'[');
        stack.push_back({index, 0});
        return true;
    };
    open(node);
    while (!stack.empty() && !out.exceeded()) {
        const Document::Node& container = document.node(stack.back().node);
        const bool object = container.kind == Document::Kind::object;
        const std::uint32_t position = stack.back().next;
        if (position == container.count) {
            stack.pop_back();
            newLine(stack.size());
            out.put(object ? u'}' : u']');
            continue;
        }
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

// Objects up to this size are checked for repeated keys by direct comparison;
// larger ones switch to a set so that huge objects stay linear.
constexpr size_t kLinearKeyCheckLimit = 12;

// Writes every value as the reader reports it. Repeated keys are the one
// thing it cannot do in passing (a later value moves to an earlier place), so
// it stops at the first one and the caller falls back to a document.
class StreamWriter final {
public:
    StreamWriter(TextBuffer& out, Layout layout) : m_out(out), m_indented(layout == Layout::indented) {}

    bool nullValue() { return beforeValue(), m_out.putAscii("null", 4), !m_out.exceeded(); }
    bool booleanValue(bool value) {
        beforeValue();
        value ? m_out.putAscii("true", 4) : m_out.putAscii("false", 5);
        return !m_out.exceeded();
    }
    bool integerValue(std::int64_t value) { return beforeValue(), appendNumber(m_out, value), !m_out.exceeded(); }
    bool unsignedValue(std::uint64_t value) { return beforeValue(), appendNumber(m_out, value), !m_out.exceeded(); }
    bool floatingValue(double value) { return beforeValue(), appendNumber(m_out, value), !m_out.exceeded(); }
    bool numberText(QStringView text) { return beforeValue(), m_out.put(text), !m_out.exceeded(); }
    bool stringValue(QStringView value) { return beforeValue(), appendQuoted(m_out, value), !m_out.exceeded(); }
    bool beginArray() { return open(false, u'['); }
    bool beginObject() { return open(true, u'{'); }
    bool endArray() { return close(u']'); }
    bool endObject() { return close(u'}'); }
    bool key(QStringView key);

    bool stoppedAtRepeatedKey() const { return m_repeatedKey; }

private:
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
    void beforeValue() {
        if (m_levels.empty() || m_levels.back().object)
            return; // a member's key has already placed it
        if (m_levels.back().count++ > 0)
            m_out.put(u',');
        newLine();
    }
    bool open(bool object, char16_t bracket) {
        beforeValue();
        m_out.put(bracket);
        m_levels.push_back({object, 0, m_keys.size(), m_keyText.size(), nullptr});
        return !m_out.exceeded();
    }
    bool close(char16_t bracket) {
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
    return !m_out.exceeded();
}

bool StreamWriter::isRepeated(Level& level, QStringView key) {
    if (level.manyKeys) {
        if (level.manyKeys->contains(key.toString()))
            return true;
        level.manyKeys->insert(key.toString());
        return false;
    }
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
    level.manyKeys = std::make_unique<QSet<QString>>();
    for (size_t i = level.keysStart; i < m_keys.size(); ++i)
        level.manyKeys->insert(stored(i).toString());
    level.manyKeys->insert(key.toString());
    return false;
}

} // namespace

Reformatted reformat(QStringView text, Layout layout, qsizetype outputLimit) {
    const NestingScan scan = scanNesting(text);
    if (scan.tooDeep)
        return {JsonStatus::tooDeep, {}};
    // Indenting deep nesting can cost far more than the text (each level adds
    // two spaces to every line below it). When the bound says the output
    // might pass its limit, it is measured first, so a hopeless input is
    // refused before it takes any memory; otherwise it is written at once
    // (numbers and escapes grow at most six times).
    qsizetype expected = layout == Layout::indented ? text.size() * 2 + 64 : text.size() + 64;
    const bool measureFirst = layout == Layout::indented && text.size() * 6 + scan.indentBound > outputLimit;
    bool repeatedKey = false;
    if (measureFirst) {
        TextBuffer counter = TextBuffer::counter(outputLimit);
        StreamWriter measuring(counter, layout);
        const JsonStatus status = Reader<StreamWriter>(text, measuring).run();
        if (counter.exceeded())
            return {JsonStatus::tooLarge, {}};
        repeatedKey = measuring.stoppedAtRepeatedKey();
        if (status != JsonStatus::ok && !repeatedKey)
            return {status, {}};
        expected = counter.total();
    }
    if (!repeatedKey) {
        TextBuffer out(std::min(expected, outputLimit), outputLimit);
        StreamWriter writer(out, layout);
        const JsonStatus status = Reader<StreamWriter>(text, writer).run();
        if (out.exceeded())
            return {JsonStatus::tooLarge, {}};
        if (status == JsonStatus::ok)
            return {status, out.take()};
        if (!writer.stoppedAtRepeatedKey())
            return {status, {}};
    }
    // A repeated key moves a later value to an earlier place, which needs the whole document.
    Document::ReadResult read = Document::read(text);
    if (!read.document)
        return {read.status, {}};
    if (measureFirst) {
        TextBuffer counter = TextBuffer::counter(outputLimit);
        appendValue(counter, *read.document, Document::root(), layout);
        if (counter.exceeded())
            return {JsonStatus::tooLarge, {}};
        expected = counter.total();
    }
    TextBuffer again(std::min(expected, outputLimit), outputLimit);
    appendValue(again, *read.document, Document::root(), layout);
    if (again.exceeded())
        return {JsonStatus::tooLarge, {}};
    return {JsonStatus::ok, again.take()};
}

} // namespace json_text
