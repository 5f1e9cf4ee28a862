#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Reading JSON that comes from files and peers: the preference file and the
// JSON texts stored in it, the pricing cache and feed, the AI vendors'
// replies. It gives the same values as nlohmann's own parse (ordered objects,
// a repeated key keeps its first position and its last value) with two
// guarantees that parse lacks: nesting is limited, because the library
// copies, compares and writes values recursively and a deeply nested file
// would overflow the stack; and objects are built in linear time, where the
// ordered map's own insertion checks every earlier key.
namespace stored_json {

using Json = nlohmann::ordered_json;

// A text as the UTF-8 std::string a JSON value holds, and back.
inline std::string toUtf8String(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
inline QString fromUtf8String(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Deepest nesting accepted; serde_json, Rust's standard JSON reader, stops at
// the same depth. The program's own files nest four levels at most.
inline constexpr int kMaxDepth = 128;

enum class Problem { none, invalid, tooDeep };

struct Parsed {
    Json value;
    Problem problem = Problem::invalid;
    bool ok() const { return problem == Problem::none; }
};

// Parses UTF-8 JSON text. Never throws.
Parsed parse(std::string_view utf8, int maxDepth = kMaxDepth);
inline Parsed parse(const QByteArray& utf8, int maxDepth = kMaxDepth) {
    return parse(std::string_view(utf8.constData(), size_t(utf8.size())), maxDepth);
}
inline Parsed parse(const QString& text, int maxDepth = kMaxDepth) {
    return parse(text.toUtf8(), maxDepth);
}

// The program's own stored texts (the preference file and the JSON texts kept
// in it), read tolerantly: a \u escape of a surrogate without its partner —
// which a strict reader refuses, taking every other setting down with it —
// reads as U+FFFD. Everything else as parse.
Parsed parseStored(std::string_view utf8, int maxDepth = kMaxDepth);
inline Parsed parseStored(const QByteArray& utf8, int maxDepth = kMaxDepth) {
    return parseStored(std::string_view(utf8.constData(), size_t(utf8.size())), maxDepth);
}
inline Parsed parseStored(const QString& text, int maxDepth = kMaxDepth) {
    return parseStored(text.toUtf8(), maxDepth);
}
// parseStored, or a discarded value when the text is still not JSON.
Json parseStoredOrDiscard(std::string_view utf8, int maxDepth = kMaxDepth);
inline Json parseStoredOrDiscard(const QByteArray& utf8, int maxDepth = kMaxDepth) {
    return parseStoredOrDiscard(std::string_view(utf8.constData(), size_t(utf8.size())), maxDepth);
}
inline Json parseStoredOrDiscard(const QString& text, int maxDepth = kMaxDepth) {
    return parseStoredOrDiscard(text.toUtf8(), maxDepth);
}

// The text with every \u escape of an unpaired surrogate, inside JSON
// strings, replaced by \ufffd; none when there is none (the common case).
std::optional<std::string> replaceLoneSurrogateEscapes(std::string_view utf8);

// The value, or a discarded value (is_discarded()) when the text is not JSON
// or nests too deeply: a drop-in for nlohmann's parse(text, nullptr, false).
Json parseOrDiscard(std::string_view utf8, int maxDepth = kMaxDepth);
inline Json parseOrDiscard(const QByteArray& utf8, int maxDepth = kMaxDepth) {
    return parseOrDiscard(std::string_view(utf8.constData(), size_t(utf8.size())), maxDepth);
}
inline Json parseOrDiscard(const QString& text, int maxDepth = kMaxDepth) {
    return parseOrDiscard(text.toUtf8(), maxDepth);
}

} // namespace stored_json
