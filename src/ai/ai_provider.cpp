/*
 * Answers questions about a provider from its row in the traits table, so that the facts stay in
 * one place and the functions here mostly convert C strings to Qt types.
 */
#include "ai/ai_provider.h"

#include "ai/provider_traits.h"

QString aiProviderKey(AiProvider provider) {
    return QString::fromLatin1(providerTraits(provider).key);
}

std::optional<AiProvider> aiProviderFromKey(const QString& key) {
    for (const ProviderTraits& traits : kProviderTraits) {
        if (key == QLatin1String(traits.key))
            return traits.provider;
    }
    return std::nullopt;
}

QString aiProviderLabel(AiProvider provider) {
    return QString::fromUtf8(providerTraits(provider).label);
}

QString aiProviderPricingId(AiProvider provider) {
    return QString::fromLatin1(providerTraits(provider).pricingId);
}

bool aiProviderRequiresApiKey(AiProvider provider) {
    return providerTraits(provider).requiresApiKey;
}

bool aiProviderAcceptsApiKey(AiProvider provider) {
    return providerTraits(provider).acceptsApiKey;
}

bool aiProviderIsLocal(AiProvider provider) {
    return providerTraits(provider).isLocal;
}

bool aiProviderSupportsBaseUrl(AiProvider provider) {
    return providerTraits(provider).supportsBaseUrl;
}

std::optional<QString> aiProviderDefaultBaseUrl(AiProvider provider) {
    const char* url = providerTraits(provider).defaultBaseUrl;
    // A null pointer in the row marks a provider without a default. Converting it would give a
    // filled optional holding an empty address instead of none.
    if (!url)
        return std::nullopt;
    return QString::fromLatin1(url);
}
