#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// Tolerant readers for the vendors' JSON: a field that is missing or of the
// wrong type reads as absent instead of failing the whole reply, because
// every vendor keeps adding and reshaping fields.
namespace chat_json {

using Json = nlohmann::ordered_json;

// What a stream or listing that is not JSON reads as.
extern const QString kMalformedReply;

// Parses one JSON document of a streamed reply (an SSE event's data, an
// NDJSON line); discarded when it is not JSON. A vendor may cut a character
// outside the basic plane between two chunks, each chunk then holding one
// half of its surrogate pair as an escape ("\ud83d", then "\ude00"). The JSON
// reader refuses such a lone half, so every lone surrogate escape inside a
// string is carried through in a private form that the string readers below
// turn back into the half itself; the text pieces then join into the
// character when they are put together.
Json parseChunk(std::string_view utf8);
inline Json parseChunk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return parseChunk(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// A token count: a whole, non-negative number, held at the largest 64-bit
// value when it is larger (never wrapped to a negative count); null, text,
// fractions and negative numbers are none.
std::optional<qint64> countField(const Json& object, const char* key);
// Sum of two counts, held at the largest 64-bit value instead of overflowing.
qint64 addCounts(qint64 a, qint64 b);
// The text of a string field; "" for anything else.
QString stringField(const Json& object, const char* key);
// The text of a string value exactly as sent (a leading U+FEFF included);
// "" for anything else.
QString stringOf(const Json& value);
// The field when it is an object; null otherwise.
const Json* objectField(const Json& object, const char* key);

} // namespace chat_json
