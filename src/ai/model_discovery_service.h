#pragma once

#include "ai/ai_provider.h"
#include "ai/clients/chat_provider_factory.h"
#include "ai/model_catalog.h"
#include "ai/pricing/pricing_catalog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

// One model a provider offers, as the model picker lists it.
struct DiscoveredModel {
    QString id;                    // sent to the API
    QString displayName;           // the provider's name for it when not blank, else `id`
    std::optional<ModelRate> rate; // prices the provider reported with the listing

    bool operator==(const DiscoveredModel&) const = default;
};

enum class ModelDiscoveryErrorKind { missingApiKey, unauthorized, unreachable, tlsFailure, unknown };

// "missingApiKey", "unauthorized", "unreachable", "tlsFailure", "unknown".
QString modelDiscoveryErrorKindName(ModelDiscoveryErrorKind kind);

// Why a listing failed, with the message shown to the user.
struct ModelDiscoveryException {
    ModelDiscoveryErrorKind kind = ModelDiscoveryErrorKind::unknown;
    QString message;

    // "ModelDiscoveryException(<kind>): <message>".
    QString toString() const;

    bool operator==(const ModelDiscoveryException&) const = default;
};
using ModelDiscoveryError = ModelDiscoveryException;

// The models found, or why none could be listed.
class DiscoveryResult {
public:
    static DiscoveryResult success(QList<DiscoveredModel> models) { return DiscoveryResult(std::move(models)); }
    static DiscoveryResult failure(ModelDiscoveryException error) { return DiscoveryResult(std::move(error)); }

    bool isOk() const { return std::holds_alternative<QList<DiscoveredModel>>(m_value); }
    explicit operator bool() const { return isOk(); }
    const QList<DiscoveredModel>& value() const { return std::get<QList<DiscoveredModel>>(m_value); }
    const ModelDiscoveryException& error() const { return std::get<ModelDiscoveryException>(m_value); }

private:
    explicit DiscoveryResult(QList<DiscoveredModel> models) : m_value(std::move(models)) {}
    explicit DiscoveryResult(ModelDiscoveryException error) : m_value(std::move(error)) {}
    std::variant<QList<DiscoveredModel>, ModelDiscoveryException> m_value;
};

// Asks a provider's API which models it offers, for the model picker and the
// connection test of the settings. Answers are remembered for the rest of the
// run (per provider, key, base address and group); failures are not, so the
// next call asks again. One shared instance lives as long as the application;
// it is used from the UI thread only.
class ModelDiscoveryService final {
public:
    explicit ModelDiscoveryService(ChatProviderFactory factory);

    ModelDiscoveryService(const ModelDiscoveryService&) = delete;
    ModelDiscoveryService& operator=(const ModelDiscoveryService&) = delete;

    // The provider's models of `group`, sorted by display name ignoring case.
    // A provider that needs a key fails at once (no request) when `apiKey` is
    // none or blank. `forceRefresh` skips the remembered answer and replaces
    // it with the fresh one. The service must outlive the returned task.
    QCoro::Task<DiscoveryResult> discover(AiProvider provider, std::optional<QString> apiKey,
                                          std::optional<QString> baseUrl, bool forceRefresh = false,
                                          ModelTierGroup group = ModelTierGroup::textVision);

    // Prices in a listed model's extra data ({"pricing": {"prompt", "completion"}},
    // dollars per token), in dollars per million tokens; a price that is missing
    // counts as 0 when the other is present, none when both are.
    static std::optional<ModelRate> pricingFromModelExtra(const nlohmann::ordered_json& extra);
    // A per-token price (a number or numeric text) per million tokens; none when
    // absent, not numeric or not finite.
    static std::optional<double> _perMillion(const nlohmann::ordered_json& value);
    // Sorts a failure's text into a kind by the words in it.
    static ModelDiscoveryErrorKind _classify(const QString& errorText);
    // The user-facing message for a failure of `kind`.
    static QString _messageFor(AiProvider provider, ModelDiscoveryErrorKind kind, const QString& errorText);

private:
    static QString _cacheKey(AiProvider provider, const std::optional<QString>& apiKey,
                             const std::optional<QString>& baseUrl, ModelTierGroup group);

    ChatProviderFactory m_factory;
    // Holds API keys inside its keys: never log or expose it.
    QHash<QString, QList<DiscoveredModel>> m_cache;
};
