#pragma once

#include "ai/ai_provider.h"
#include "core/utils/result.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

// One AI request as recorded for the usage summary: when it completed, who
// served it, the token counts, the estimated cost and the transform it ran for.
// Immutable; equality compares every field, `extra` deeply and regardless of
// key order.
class UsageEvent final {
public:
    // `timestamp` is kept in UTC whatever zone it comes in. An `extra` that is
    // not a JSON object is replaced by an empty one.
    UsageEvent(const QDateTime& timestamp, AiProvider provider, QString modelId, qint64 inputTokens,
               qint64 outputTokens, double costUsd, QString taskLabel,
               nlohmann::ordered_json extra = nlohmann::ordered_json::object());

    const QDateTime& timestamp() const { return m_timestamp; }
    AiProvider provider() const { return m_provider; }
    const QString& modelId() const { return m_modelId; }
    qint64 inputTokens() const { return m_inputTokens; }
    qint64 outputTokens() const { return m_outputTokens; }
    double costUsd() const { return m_costUsd; }
    const QString& taskLabel() const { return m_taskLabel; }
    // Always a JSON object; read-only for callers.
    const nlohmann::ordered_json& extra() const { return m_extra; }

    bool operator==(const UsageEvent& other) const;
    bool operator!=(const UsageEvent& other) const { return !(*this == other); }

    // "UsageEvent(timestamp: ..., provider: ..., modelId: ..., inputTokens: ...,
    // outputTokens: ..., costUsd: ..., taskLabel: ..., extra: ...)".
    QString toString() const;

    // {"timestamp", "provider", "modelId", "inputTokens", "outputTokens",
    // "costUsd", "taskLabel", "extra"}: the timestamp as ISO 8601 UTC text,
    // the provider as its key.
    nlohmann::ordered_json toJson() const;
    // Fails on a missing or mistyped field, an unreadable timestamp or an
    // unknown provider key; a missing "extra" reads as empty.
    static Result<UsageEvent> fromJson(const nlohmann::ordered_json& json);

private:
    QDateTime m_timestamp;
    AiProvider m_provider;
    QString m_modelId;
    qint64 m_inputTokens;
    qint64 m_outputTokens;
    double m_costUsd;
    QString m_taskLabel;
    nlohmann::ordered_json m_extra;
};
