#pragma once

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>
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

// Whether the statement failed only because another connection (another
// running copy of the program) held the database past SQLite's busy timeout.
inline bool failedBecauseBusy(const QSqlQuery& query) {
    bool numeric = false;
    const int code = query.lastError().nativeErrorCode().toInt(&numeric);
    constexpr int kBusy = 5, kLocked = 6; // SQLITE_BUSY, SQLITE_LOCKED (primary codes)
    return numeric && ((code & 0xff) == kBusy || (code & 0xff) == kLocked);
}

// Runs a prepared write on the database thread. While the database stays
// held by another connection it tries again, pausing a little longer each
// time, until `patience` has passed; any other failure ends it at once.
// A usage row stands for money spent, so it is not given up lightly.
inline bool execPatiently(QSqlQuery& query, std::chrono::milliseconds patience) {
    QElapsedTimer waited;
    waited.start();
    std::chrono::milliseconds pause{50};
    for (;;) {
        if (query.exec())
            return true;
        if (!failedBecauseBusy(query) || waited.elapsed() >= patience.count())
            return false;
        QThread::msleep(static_cast<unsigned long>(pause.count()));
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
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
