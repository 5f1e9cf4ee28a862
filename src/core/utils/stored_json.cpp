#include "core/utils/stored_json.h"

#include "core/utils/hex_digits.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stored_json {

namespace {

// Objects up to this size look for a repeated key by comparing; larger ones
// keep an index of their keys.
constexpr size_t kLinearKeyLimit = 8;

// Builds the value from nlohmann's event interface (its SAX parser is not
// recursive) with a depth limit and an index of keys for large objects.
class Builder final {
public:
    explicit Builder(int maxDepth) : m_maxDepth(maxDepth) {}

    bool null() { return place(nullptr) != nullptr; }
    bool boolean(bool value) { return place(value) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return place(value) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return place(value) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(value) != nullptr; }
    bool string(Json::string_t& value) { return place(std::move(value)) != nullptr; }
    bool binary(Json::binary_t&) { return false; } // JSON text has none
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name);
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool tooDeep() const { return m_tooDeep; }
    Json take() { return std::move(m_root); }

private:
    struct Level {
        Json* value = nullptr;
        std::unique_ptr<std::unordered_map<std::string, size_t>> keys; // large objects only
    };

    // Puts a value where the next one belongs: the root, the end of the open
    // array, or the member whose key came last.
    template <typename Value> Json* place(Value&& value) {
        if (m_levels.empty()) {
            m_root = Json(std::forward<Value>(value));
            return &m_root;
        }
        Json& container = *m_levels.back().value;
        if (container.is_array()) {
            auto& array = container.get_ref<Json::array_t&>();
            array.emplace_back(std::forward<Value>(value));
            return &array.back();
        }
        *m_member = Json(std::forward<Value>(value));
        return m_member;
    }
    bool open(Json::value_t type) {
        if (int(m_levels.size()) >= m_maxDepth) {
            m_tooDeep = true;
            return false;
        }
        Json* value = place(Json(type));
        m_levels.push_back({value, nullptr});
        return true;
    }
    bool close() {
        m_levels.pop_back();
        return true;
    }

    Json m_root;
    std::vector<Level> m_levels;
    Json* m_member = nullptr; // the member slot that the next value fills
    const int m_maxDepth;
    bool m_tooDeep = false;
};

bool Builder::key(Json::string_t& name) {
    Level& level = m_levels.back();
    auto& object = level.value->get_ref<Json::object_t&>();
    using Members = Json::object_t::Container;
    Members& members = object;
    // A repeated key keeps its first position and takes the later value.
    if (level.keys) {
        const auto found = level.keys->find(name);
        if (found != level.keys->end()) {
            m_member = &members[found->second].second;
            return true;
        }
    } else {
        for (auto& member : members) {
            if (member.first == name) {
                m_member = &member.second;
                return true;
            }
        }
        if (members.size() >= kLinearKeyLimit) {
            level.keys = std::make_unique<std::unordered_map<std::string, size_t>>();
            for (size_t i = 0; i < members.size(); ++i)
                level.keys->emplace(members[i].first, i);
        }
    }
    if (level.keys)
        level.keys->emplace(name, members.size());
    members.emplace_back(std::move(name), Json());
    m_member = &members.back().second;
    return true;
}

} // namespace

Parsed parse(std::string_view utf8, int maxDepth) {
    Builder builder(maxDepth);
    bool accepted = false;
    try {
        accepted = Json::sax_parse(utf8.begin(), utf8.end(), &builder);
    } catch (const std::exception&) {
        accepted = false; // nlohmann reports some malformed input by throwing even here
    }
    if (!accepted)
        return {Json(), builder.tooDeep() ? Problem::tooDeep : Problem::invalid};
    return {builder.take(), Problem::none};
}

Json parseOrDiscard(std::string_view utf8, int maxDepth) {
    Parsed parsed = parse(utf8, maxDepth);
    if (!parsed.ok())
        return Json(Json::value_t::discarded);
    return std::move(parsed.value);
}

namespace {

bool isHigh(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::optional<std::string> replaceLoneSurrogateEscapes(std::string_view utf8) {
    std::optional<std::string> out;
    size_t copied = 0; // text before this is already in `out`
    const auto replace = [&](size_t at) {
        if (!out) {
            out.emplace();
            out->reserve(utf8.size());
        }
        out->append(utf8.substr(copied, at - copied));
        out->append("\\ufffd");
        copied = at + 6;
    };
    bool inString = false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\')
            continue;
        const int unit = jsonEscapedUnit(utf8, i);
        if (unit < 0) {
            ++i; // a two-character escape such as \" or \\ (or a broken one the parser reports)
            continue;
        }
        if (isHigh(unit)) {
            if (isLow(jsonEscapedUnit(utf8, i + 6))) {
                i += 11; // a proper pair
                continue;
            }
            replace(i);
        } else if (isLow(unit)) {
            replace(i);
        }
        i += 5;
    }
    if (out)
        out->append(utf8.substr(copied));
    return out;
}

Parsed parseStored(std::string_view utf8, int maxDepth) {
    if (const std::optional<std::string> mended = replaceLoneSurrogateEscapes(utf8))
        return parse(std::string_view(*mended), maxDepth);
    return parse(utf8, maxDepth);
}

Json parseStoredOrDiscard(std::string_view utf8, int maxDepth) {
    Parsed parsed = parseStored(utf8, maxDepth);
    if (!parsed.ok())
        return Json(Json::value_t::discarded);
    return std::move(parsed.value);
}

} // namespace stored_json
