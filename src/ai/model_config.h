#pragma once

#include "ai/ai_provider.h"
#include "ai/model_catalog.h"
#include "core/models/model_tier.h"
#include "core/utils/result.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

// The user's settings for one provider. An immutable value: every change makes
// a new one. Maps keep insertion order (it is the order of the stored JSON);
// equality ignores that order.
class ProviderConfig final {
public:
    // Tier -> model identifier; an entry holding none means "use the catalogue default".
    using TierModel = std::pair<ModelTier, std::optional<QString>>;

    ProviderConfig() = default;
    // A tier listed twice keeps its first position and its last value.
    explicit ProviderConfig(const QList<TierModel>& tierModels, std::optional<QString> baseUrl = std::nullopt);

    // The catalogue default of every tier that has one, in tier order; no base address.
    static ProviderConfig defaultsFor(AiProvider provider, ModelTierGroup group = ModelTierGroup::textVision);

    const QList<TierModel>& tierModels() const { return m_tierModels; }
    // The model chosen for `tier`; none when the tier is missing or mapped to none.
    std::optional<QString> tierModel(ModelTier tier) const;
    // The user's base-address override; none means the provider's default.
    const std::optional<QString>& baseUrl() const { return m_baseUrl; }

    ProviderConfig withTierModel(ModelTier tier, std::optional<QString> modelId) const;
    ProviderConfig withBaseUrlValue(std::optional<QString> baseUrl) const;

    // {"tierModels":{tier: id|null, ...},"baseUrl": text|null}
    nlohmann::ordered_json toJson() const;
    // Strict: unknown tier keys and values of the wrong type are rejected.
    static Result<ProviderConfig> fromJson(const nlohmann::ordered_json& json);

    QString toString() const;
    bool operator==(const ProviderConfig& other) const;

private:
    QList<TierModel> m_tierModels;
    std::optional<QString> m_baseUrl;
};

size_t qHash(const ProviderConfig& config, size_t seed = 0);

// The whole AI configuration: which provider every AI request uses, the
// settings kept per provider (inactive ones stay so switching back restores
// them), and the model family. An immutable value with value equality.
class ModelConfig final {
public:
    using ProviderEntry = std::pair<AiProvider, ProviderConfig>;

    // The default configuration (same as forProvider()).
    ModelConfig();
    // A provider listed twice keeps its first position and its last settings.
    ModelConfig(AiProvider activeProvider, const QList<ProviderEntry>& providers,
                ModelTierGroup group = ModelTierGroup::textVision);

    // Gemini with its catalogue models, text & vision.
    static ModelConfig forProvider();

    AiProvider activeProvider() const { return m_activeProvider; }
    const QList<ProviderEntry>& providers() const { return m_providers; }
    ModelTierGroup group() const { return m_group; }
    // The stored entry for `provider`, none when the map has none.
    std::optional<ProviderConfig> providerConfig(AiProvider provider) const;

    // The active provider's entry, or its defaults when the map has none.
    ProviderConfig activeConfig() const;
    // The chosen model for `tier`, else the catalogue default, else none (nothing configured).
    std::optional<QString> modelFor(ModelTier tier) const;
    // The override when set, else the provider's default address (may be none).
    std::optional<QString> effectiveBaseUrl() const;
    // The active provider's override only.
    std::optional<QString> baseUrlOverride() const;

    // Makes `provider` active, adding its defaults when it has no entry yet.
    ModelConfig withProvider(AiProvider provider) const;
    // Sets (or, with none, resets to the catalogue default) the active provider's model for `tier`.
    ModelConfig withModel(ModelTier tier, std::optional<QString> modelId) const;
    // Trims `text`; blank clears the override. Does not judge the address: see withCheckedBaseUrl.
    ModelConfig withBaseUrl(const QString& text) const;
    // withBaseUrl for text typed by the user: a non-blank text must be an absolute
    // http(s) address, otherwise the reason is returned and nothing changes.
    Result<ModelConfig> withCheckedBaseUrl(const QString& text) const;
    // Parses a base address: absolute, http or https, with a host. Blank text is an error too.
    static Result<QUrl> parseBaseUrl(const QString& text);

    nlohmann::ordered_json toJson() const;
    // toJson() as compact JSON text, the form kept in the preference store.
    QString toJsonText() const;
    // Strict reading of the current stored form.
    static Result<ModelConfig> fromJson(const nlohmann::ordered_json& json);
    // The current form, or the older {"provider", "tierModels"} form read leniently.
    static Result<ModelConfig> parse(const nlohmann::ordered_json& json);
    // Decodes JSON text, then parse(). Never throws.
    static Result<ModelConfig> parseText(const QString& text);

    QString toString() const;
    bool operator==(const ModelConfig& other) const;

private:
    ModelConfig withActiveEntry(const ProviderConfig& entry) const;

    AiProvider m_activeProvider = AiProvider::gemini;
    QList<ProviderEntry> m_providers;
    ModelTierGroup m_group = ModelTierGroup::textVision;
};

size_t qHash(const ModelConfig& config, size_t seed = 0);
