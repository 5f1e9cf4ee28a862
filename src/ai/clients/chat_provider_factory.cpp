#include "ai/clients/chat_provider_factory.h"

#include "ai/clients/anthropic_client.h"
#include "ai/clients/gemini_client.h"
#include "ai/clients/ollama_client.h"
#include "ai/clients/openai_compatible_client.h"
#include "ai/provider_traits.h"

#include <QtGlobal>

namespace {

// The vendor's public endpoint, unless its SDK's environment variable names another.
QUrl vendorEndpoint(const ProviderTraits& traits) {
    if (!traits.vendorEndpoint)
        return QUrl();
    const QString fromEnvironment =
        traits.endpointVariable ? qEnvironmentVariable(traits.endpointVariable).trimmed() : QString();
    return QUrl(fromEnvironment.isEmpty() ? QString::fromLatin1(traits.vendorEndpoint) : fromEnvironment);
}

// The settings decide the address of local servers, of services with a fixed
// default address and of the user's own server; the cloud vendors' clients
// keep the vendor's endpoint whatever is stored.
bool settingsDecideAddress(const ProviderTraits& traits) {
    return traits.supportsBaseUrl || traits.defaultBaseUrl;
}

// The user's override when it holds more than blanks, else the provider's default (may be none).
std::optional<QString> effectiveAddress(AiProvider provider, const std::optional<QString>& baseUrl) {
    if (baseUrl && !baseUrl->trimmed().isEmpty())
        return baseUrl->trimmed();
    return aiProviderDefaultBaseUrl(provider);
}

} // namespace

std::unique_ptr<ChatClient> createChatProvider(AiProvider provider, const std::optional<QString>& apiKey,
                                               const std::optional<QString>& baseUrl, QNetworkAccessManager& network) {
    const ProviderTraits& traits = providerTraits(provider);
    QUrl endpoint;
    std::optional<QString> key;
    const std::optional<QString> address =
        settingsDecideAddress(traits) ? effectiveAddress(provider, baseUrl) : std::nullopt;
    if (address) {
        endpoint = QUrl(*address);
        if (traits.acceptsApiKey)
            key = apiKey;
    } else {
        endpoint = vendorEndpoint(traits);
        // Only the vendor's own provider sends its key there: a key kept for a
        // server the user names must not reach the fallback endpoint.
        if (!settingsDecideAddress(traits))
            key = apiKey;
    }
    switch (traits.client) {
    case ChatClientKind::openAiCompatible:
        return std::make_unique<OpenAiCompatibleClient>(network, endpoint, key, QString::fromLatin1(traits.pricingId),
                                                        QString::fromUtf8(traits.clientName));
    case ChatClientKind::anthropic:
        return std::make_unique<AnthropicClient>(network, endpoint, key);
    case ChatClientKind::gemini:
        return std::make_unique<GeminiClient>(network, endpoint, key);
    case ChatClientKind::ollama:
        return std::make_unique<OllamaClient>(network, endpoint);
    }
    Q_UNREACHABLE();
    return nullptr;
}
