#include "transforms/json/json_document.h"

#include <QHash>
#include <limits>

namespace json_text {

namespace {

// Objects up to this size are checked for repeated keys by direct comparison;
// larger ones use a hash so that huge objects stay linear.
constexpr std::uint32_t kLinearKeyCheckLimit = 12;

} // namespace

class DocumentBuilder final {
public:
    DocumentBuilder(qsizetype textSize, qsizetype valueBound) {
        // Reserved address space costs nothing until it is written; the pool
        // never holds more than the text, and the nodes never more than the
        // values counted beforehand, so neither has to move (a moving vector
        // briefly holds its old and its new copy).
        m_doc.m_pool.reserve(size_t(textSize));
        m_doc.m_nodes.reserve(size_t(valueBound));
    }

    bool nullValue() { return add(Document::Kind::null), true; }
    bool booleanValue(bool value) { return add(Document::Kind::boolean).boolean = value, true; }
    bool integerValue(std::int64_t value) { return add(Document::Kind::integer).integer = value, true; }
    bool unsignedValue(std::uint64_t value) {
        return add(Document::Kind::unsignedInteger).unsignedInteger = value, true;
    }
    bool floatingValue(double value) { return add(Document::Kind::floating).floating = value, true; }
    bool numberText(QStringView text) { return addText(Document::Kind::numberText, text); }
    bool stringValue(QStringView value) { return addText(Document::Kind::string, value); }
    bool key(QStringView key) {
        m_pendingMembers.push_back({pool(key), std::uint32_t(key.size()), 0});
        return true;
    }
    bool beginArray() {
        add(Document::Kind::array);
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
    bool addText(Document::Kind kind, QStringView text) {
        const std::uint32_t offset = pool(text);
        Document::Node& node = add(kind);
        node.first = offset;
        node.count = std::uint32_t(text.size());
        return true;
    }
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
        if (pending > kLinearKeyCheckLimit) {
            const auto it = positions.constFind(key);
            if (it != positions.constEnd())
                found = it.value();
            else
                positions.insert(key, std::uint32_t(members.size()));
        } else {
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

std::optional<Document> Document::parse(QStringView text) {
    return read(text).document;
}

Document::ReadResult Document::read(QStringView text, int maxDepth) {
    const NestingScan scan = scanNesting(text, maxDepth);
    if (scan.tooDeep)
        return {JsonStatus::tooDeep, std::nullopt};
    DocumentBuilder builder(text.size(), scan.valueBound);
    const JsonStatus status = Reader<DocumentBuilder>(text, builder, maxDepth).run();
    if (status != JsonStatus::ok)
        return {status, std::nullopt};
    return {status, builder.take()};
}

} // namespace json_text
