#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Small helpers shared by the table access objects.
namespace dao_support {

using Json = nlohmann::ordered_json;

// The text a failed statement is reported with.
inline QString failureText(const QSqlQuery& query) {
    const QString text = query.lastError().text().trimmed();
    return QStringLiteral("Database error: ") + (text.isEmpty() ? QStringLiteral("unknown") : text);
}

inline std::optional<QString> textField(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

inline std::optional<qint64> integerField(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

// A null QString binds as SQL NULL; every text column is NOT NULL and an
// empty text is a legitimate value (an empty output, for one).
inline QString notNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace dao_support
