#include "ai/clients/chat_provider_factory.h"

#include "ai/clients/anthropic_client.h"
#include "ai/clients/gemini_client.h"
#include "ai/clients/ollama_client.h"
#include "ai/clients/openai_compatible_client.h"

#include <QtGlobal>

namespace {

const QString kOpenAiEndpoint = QStringLiteral("https://api.openai.com/v1");
const QString kAnthropicEndpoint = QStringLiteral("https://api.anthropic.com");
const QString kGeminiEndpoint = QStringLiteral("https://generativelanguage.googleapis.com");
const QString kXaiEndpoint = QStringLiteral("https://api.x.ai/v1");

// The vendor's public endpoint, unless its SDK's environment variable names another.
QUrl vendorEndpoint(const char* variable, const QString& fallback) {
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    return QUrl(fromEnvironment.isEmpty() ? fallback : fromEnvironment);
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
    const std::optional<QString> address = effectiveAddress(provider, baseUrl);
    switch (provider) {
    case AiProvider::openai:
        return std::make_unique<OpenAiCompatibleClient>(network, vendorEndpoint("OPENAI_BASE_URL", kOpenAiEndpoint),
                                                        apiKey, QStringLiteral("openai"), QStringLiteral("OpenAI"));
    case AiProvider::anthropic:
        return std::make_unique<AnthropicClient>(network, vendorEndpoint("ANTHROPIC_BASE_URL", kAnthropicEndpoint),
                                                 apiKey);
    case AiProvider::gemini:
        return std::make_unique<GeminiClient>(network, vendorEndpoint("GOOGLE_GEMINI_BASE_URL", kGeminiEndpoint),
                                              apiKey);
    case AiProvider::grok:
        return std::make_unique<OpenAiCompatibleClient>(network, vendorEndpoint("XAI_BASE_URL", kXaiEndpoint), apiKey,
                                                        QStringLiteral("xai"), QStringLiteral("xAI"));
    case AiProvider::openrouter:
        return std::make_unique<OpenAiCompatibleClient>(network, QUrl(address.value_or(QString())), apiKey,
                                                        QStringLiteral("openrouter"), QStringLiteral("OpenRouter"));
    case AiProvider::ollama:
        return std::make_unique<OllamaClient>(network, QUrl(address.value_or(QString())));
    case AiProvider::lmstudio:
    case AiProvider::llamacpp:
        return std::make_unique<OpenAiCompatibleClient>(network, QUrl(address.value_or(QString())), std::nullopt,
                                                        aiProviderPricingId(provider), aiProviderLabel(provider));
    case AiProvider::other:
        if (!address) {
            // No server named: the client's default endpoint is OpenAI's, and a
            // key stored for some other server must not travel there.
            return std::make_unique<OpenAiCompatibleClient>(network, vendorEndpoint("OPENAI_BASE_URL", kOpenAiEndpoint),
                                                            std::nullopt, aiProviderPricingId(provider),
                                                            aiProviderLabel(provider));
        }
        return std::make_unique<OpenAiCompatibleClient>(network, QUrl(*address), apiKey, aiProviderPricingId(provider),
                                                        aiProviderLabel(provider));
    }
    Q_UNREACHABLE();
    return nullptr;
}
