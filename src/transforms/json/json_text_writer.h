#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

// JSON text in and out for the transforms that read or write JSON.
//
// One event-driven reader feeds either a document, kept in a few flat arrays
// instead of one heap object per value, or the writer directly (reformatting
// needs no document at all). Nothing is recursive, so absurdly deep nesting
// cannot exhaust the stack. The writer produces the exact text layout the
// transforms promise (two-space indent or no whitespace, fixed escapes, fixed
// number forms).
namespace json_text {

// A growable UTF-16 output buffer that writes straight into a QString's
// storage, so building large outputs costs no per-character bookkeeping.
class TextBuffer final {
public:
    explicit TextBuffer(qsizetype expectedSize = 0);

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

    QString take();

private:
    void grow(qsizetype count);

    QString m_text;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// A parsed JSON document. Objects keep their key order; a key that occurs
// twice keeps the position of its first occurrence and the value of its last.
class Document final {
public:
    enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, floating, string, array, object };

    struct Node {
        Kind kind = Kind::null;
        // Arrays and objects: number of children. Strings: length in code units.
        std::uint32_t count = 0;
        union {
            bool boolean;
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            double floating;
            // Arrays: first index into elements; objects: into members; strings: into the text pool.
            std::uint32_t first;
        };
        Node() : integer(0) {}
    };

    struct Member {
        std::uint32_t keyOffset = 0;
        std::uint32_t keyLength = 0;
        std::uint32_t value = 0;
    };

    // Strict RFC 8259 reading (a leading byte order mark is skipped). Escaped
    // lone surrogates are accepted and kept as they are. Never throws.
    static std::optional<Document> parse(QStringView text);

    static constexpr std::uint32_t root() { return 0; }
    const Node& node(std::uint32_t index) const { return m_nodes[index]; }
    std::uint32_t element(const Node& array, std::uint32_t position) const {
        return m_elements[array.first + position];
    }
    const Member& member(const Node& object, std::uint32_t position) const {
        return m_members[object.first + position];
    }
    QStringView text(const Node& string) const { return pooled(string.first, string.count); }
    QStringView key(const Member& member) const { return pooled(member.keyOffset, member.keyLength); }

private:
    friend class DocumentBuilder;
    QStringView pooled(std::uint32_t offset, std::uint32_t length) const {
        return QStringView(m_pool.data() + offset, qsizetype(length));
    }

    std::vector<Node> m_nodes;
    std::vector<std::uint32_t> m_elements;
    std::vector<Member> m_members;
    std::vector<char16_t> m_pool;
};

enum class Layout { indented, compact };

// The text between the quotes of a JSON string: the double quote and backslash
// escaped, \b \t \n \f \r for those controls, \u00xx (lower case) for the other
// controls and for unpaired surrogates; everything else, non-ASCII included,
// as it stands.
void appendEscaped(TextBuffer& out, QStringView text);
void appendQuoted(TextBuffer& out, QStringView text);
QString escaped(QStringView text);

// Shortest text that reads back to the same double; see the .cpp for the form.
void appendNumber(TextBuffer& out, double value);
void appendNumber(TextBuffer& out, std::int64_t value);
void appendNumber(TextBuffer& out, std::uint64_t value);

// Writes one value of a document (with everything below it). `depth` is the
// indentation level the value starts at when it is nested in other output.
void appendValue(TextBuffer& out, const Document& document, std::uint32_t node, Layout layout, int depth = 0);
QString write(const Document& document, Layout layout);

// Parses and writes in one go, without building a document: the same result
// as write(*Document::parse(text), layout) at a fraction of the memory.
// Nothing when the text is not JSON.
std::optional<QString> reformat(QStringView text, Layout layout);

} // namespace json_text
