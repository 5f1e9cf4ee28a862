#include "ai/clients/chat_json.h"

namespace chat_json {

const QString kMalformedReply = QStringLiteral("Malformed reply from the server.");

std::optional<qint64> countField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned())
        return static_cast<qint64>(it->get<std::uint64_t>());
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        return value >= 0 ? std::optional<qint64>(value) : std::nullopt;
    }
    return std::nullopt;
}

QString stringField(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : stringOf(*it);
}

QString stringOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

const Json* objectField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return nullptr;
    return &*it;
}

} // namespace chat_json
