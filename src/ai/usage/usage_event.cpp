/*
 * Builds, compares and serializes one usage event. The constructor normalizes the timestamp to UTC
 * and the extra data to a JSON object, and the other methods rely on both. toJson writes the keys
 * that fromJson looks up, and fromJson checks each field before it calls the constructor, so bad
 * input ends as a failed result that names the first bad field.
 */
#include "ai/usage/usage_event.h"

#include "core/utils/iso_timestamp.h"

#include <utility>

namespace {

using Json = nlohmann::ordered_json;

// ordered_json compares objects in insertion order; a map compares by content.
bool sameJson(const Json& a, const Json& b) {
    // Keys are unique within an object, so equal sizes plus finding each key of `a` in `b` prove
    // the key sets equal. {"x":1,"y":2} therefore matches {"y":2,"x":1}.
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameJson(it.value(), *other))
                return false;
        }
        return true;
    }
    // Element order counts in arrays, but the elements still need the recursion, since they may be
    // objects whose keys are ordered differently.
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameJson(a[i], b[i]))
                return false;
        }
        return true;
    }
    // Scalars and mismatched kinds end up here. The library compares numbers by value, so 1 equals
    // 1.0, while an object never equals an array.
    return a == b;
}

// Compact dump that replaces invalid UTF-8 instead of throwing, so producing text for a log or
// message cannot fail on odd bytes.
QString dumpJson(const Json& value) {
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

// In the `extra` initializer the is_object() test is evaluated before the move, so the value is
// still intact when it is examined.
UsageEvent::UsageEvent(const QDateTime& timestamp, AiProvider provider, QString modelId, qint64 inputTokens,
                       qint64 outputTokens, double costUsd, QString taskLabel, nlohmann::ordered_json extra)
    : m_timestamp(timestamp.toUTC()), m_provider(provider), m_modelId(std::move(modelId)), m_inputTokens(inputTokens),
      m_outputTokens(outputTokens), m_costUsd(costUsd), m_taskLabel(std::move(taskLabel)),
      m_extra(extra.is_object() ? std::move(extra) : Json::object()) {}

// Timestamps compare as instants. The cost is compared exactly, without tolerance, so sums that
// differ in the last bit make events unequal.
bool UsageEvent::operator==(const UsageEvent& other) const {
    return m_timestamp == other.m_timestamp && m_provider == other.m_provider && m_modelId == other.m_modelId &&
           m_inputTokens == other.m_inputTokens && m_outputTokens == other.m_outputTokens &&
           m_costUsd == other.m_costUsd && m_taskLabel == other.m_taskLabel && sameJson(m_extra, other.m_extra);
}

QString UsageEvent::toString() const {
    // The multi-argument arg() fills all placeholders in one pass, so a "%1" inside a model id or
    // task label is left as it is. Chained arg() calls would substitute into it.
    return QStringLiteral("UsageEvent(timestamp: %1, provider: %2, modelId: %3, inputTokens: %4, outputTokens: %5, "
                          "costUsd: %6, taskLabel: %7, extra: %8)")
        .arg(isotime::formatUtc(m_timestamp), aiProviderKey(m_provider), m_modelId, QString::number(m_inputTokens),
             QString::number(m_outputTokens), dumpJson(Json(m_costUsd)), m_taskLabel, dumpJson(m_extra));
}

nlohmann::ordered_json UsageEvent::toJson() const {
    Json json = Json::object();
    json["timestamp"] = utf8(isotime::formatUtc(m_timestamp));
    json["provider"] = utf8(aiProviderKey(m_provider));
    json["modelId"] = utf8(m_modelId);
    json["inputTokens"] = m_inputTokens;
    json["outputTokens"] = m_outputTokens;
    json["costUsd"] = m_costUsd;
    json["taskLabel"] = utf8(m_taskLabel);
    json["extra"] = m_extra;
    return json;
}

Result<UsageEvent> UsageEvent::fromJson(const nlohmann::ordered_json& json) {
    // Shared failure path: the message quotes the JSON key that was missing or unusable.
    const auto fail = [](const char* field) {
        return Result<UsageEvent>::failure(QStringLiteral("Invalid usage event: bad \"%1\"").arg(QLatin1String(field)));
    };
    if (!json.is_object())
        return Result<UsageEvent>::failure(QStringLiteral("Invalid usage event: not an object"));

    // Missing key and wrong type both give nullopt, so the callers need a single check. No
    // conversion is tried: a number is not accepted as text.
    const auto text = [&json](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const auto integer = [&json](const char* key) -> std::optional<qint64> {
        const auto it = json.find(key);
        // Accepts numbers stored as integers only; 12 passes, 12.0 does not.
        if (it == json.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<qint64>();
    };

    const std::optional<QString> timestampText = text("timestamp");
    const std::optional<QDateTime> timestamp = timestampText ? isotime::parse(*timestampText) : std::nullopt;
    if (!timestamp)
        return fail("timestamp");
    const std::optional<QString> providerKey = text("provider");
    // Stricter than DatabaseUsageRecorder::_toEvent, which maps an unknown key to openai; here it
    // is an error.
    const std::optional<AiProvider> provider = providerKey ? aiProviderFromKey(*providerKey) : std::nullopt;
    if (!provider)
        return fail("provider");
    const std::optional<QString> modelId = text("modelId");
    if (!modelId)
        return fail("modelId");
    const std::optional<qint64> inputTokens = integer("inputTokens");
    if (!inputTokens)
        return fail("inputTokens");
    const std::optional<qint64> outputTokens = integer("outputTokens");
    if (!outputTokens)
        return fail("outputTokens");
    const auto cost = json.find("costUsd");
    // Any JSON number will do, so a cost written as 2 reads as 2.0.
    if (cost == json.end() || !cost->is_number())
        return fail("costUsd");
    const std::optional<QString> taskLabel = text("taskLabel");
    if (!taskLabel)
        return fail("taskLabel");
    Json extra = Json::object();
    // Absence is allowed, but a key that is present must hold an object; an explicit null fails.
    if (const auto it = json.find("extra"); it != json.end()) {
        if (!it->is_object())
            return fail("extra");
        extra = *it;
    }
    return Result<UsageEvent>::success(UsageEvent(*timestamp, *provider, *modelId, *inputTokens, *outputTokens,
                                                  cost->get<double>(), *taskLabel, std::move(extra)));
}
