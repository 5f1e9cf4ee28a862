#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Tolerant readers for the vendors' JSON: a field that is missing or of the
// wrong type reads as absent instead of failing the whole reply, because
// every vendor keeps adding and reshaping fields.
namespace chat_json {

using Json = nlohmann::ordered_json;

// What a stream or listing that is not JSON reads as.
extern const QString kMalformedReply;

// A token count; null, text, fractions and negative numbers are none.
std::optional<qint64> countField(const Json& object, const char* key);
// The text of a string field; "" for anything else.
QString stringField(const Json& object, const char* key);
// The text of a string value; "" for anything else.
QString stringOf(const Json& value);
// The field when it is an object; null otherwise.
const Json* objectField(const Json& object, const char* key);

} // namespace chat_json
