#pragma once

#include "transforms/json/json_reader.h"

#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace json_text {

// A parsed JSON document, kept in a few flat arrays instead of one heap
// object per value. Objects keep their key order; a key that occurs twice
// keeps the position of its first occurrence and the value of its last.
class Document final {
public:
    enum class Kind : std::uint8_t {
        null,
        boolean,
        integer,
        unsignedInteger,
        floating,
        numberText, // a number no integer or double holds exactly, as written
        string,
        array,
        object,
    };

    struct Node {
        Kind kind = Kind::null;
        // Arrays and objects: number of children. Strings and number texts: length in code units.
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

    struct ReadResult;

    // Strict RFC 8259 reading with the reader's rules (see Reader). Never throws.
    static ReadResult read(QStringView text, int maxDepth = transform_limits::kMaxJsonDepth);
    // The document, or nothing when the text is not JSON or nested too deeply.
    static std::optional<Document> parse(QStringView text);

    static constexpr std::uint32_t root() { return 0; }
    const Node& node(std::uint32_t index) const { return m_nodes[index]; }
    std::uint32_t element(const Node& array, std::uint32_t position) const {
        return m_elements[array.first + position];
    }
    const Member& member(const Node& object, std::uint32_t position) const {
        return m_members[object.first + position];
    }
    // The characters of a string, or of a number kept as written.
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

struct Document::ReadResult {
    JsonStatus status = JsonStatus::invalid;
    std::optional<Document> document;
};

} // namespace json_text
