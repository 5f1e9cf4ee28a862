#include "ai/ai_provider.h"

#include <iterator>

namespace {

struct ProviderTraits {
    const char* key;
    const char* label;
    const char* pricingId;
    bool requiresApiKey;
    bool acceptsApiKey;
    bool isLocal;
    bool supportsBaseUrl;
    const char* defaultBaseUrl; // nullptr: the vendor client's own endpoint
};

// Local servers are addressed by the numeric loopback address: "localhost" may
// resolve to ::1 first while these servers listen on IPv4 by default.
const ProviderTraits& traits(AiProvider provider) {
    static const ProviderTraits table[] = {
        {"openai", "OpenAI", "openai", true, true, false, false, nullptr},
        {"anthropic", "Anthropic", "anthropic", true, true, false, false, nullptr},
        {"gemini", "Google Gemini", "google", true, true, false, false, nullptr},
        {"grok", "xAI (Grok)", "xai", true, true, false, false, nullptr},
        {"openrouter", "OpenRouter", "openrouter", true, true, false, false, "https://openrouter.ai/api/v1"},
        {"ollama", "Ollama", "ollama", false, false, true, true, "http://127.0.0.1:11434"},
        {"lmstudio", "LM Studio", "lmstudio", false, false, true, true, "http://127.0.0.1:1234/v1"},
        {"llamacpp", "llama.cpp", "llamacpp", false, false, true, true, "http://127.0.0.1:8080/v1"},
        {"other", "Other (OpenAI-compatible)", "openai-compatible", false, true, false, true, nullptr},
    };
    static_assert(std::size(table) == std::size(kAllAiProviders));
    return table[static_cast<int>(provider)];
}

} // namespace

QString aiProviderKey(AiProvider provider) {
    return QString::fromLatin1(traits(provider).key);
}

std::optional<AiProvider> aiProviderFromKey(const QString& key) {
    for (AiProvider provider : kAllAiProviders) {
        if (key == QLatin1String(traits(provider).key))
            return provider;
    }
    return std::nullopt;
}

QString aiProviderLabel(AiProvider provider) {
    return QString::fromUtf8(traits(provider).label);
}

QString aiProviderPricingId(AiProvider provider) {
    return QString::fromLatin1(traits(provider).pricingId);
}

bool aiProviderRequiresApiKey(AiProvider provider) {
    return traits(provider).requiresApiKey;
}

bool aiProviderAcceptsApiKey(AiProvider provider) {
    return traits(provider).acceptsApiKey;
}

bool aiProviderIsLocal(AiProvider provider) {
    return traits(provider).isLocal;
}

bool aiProviderSupportsBaseUrl(AiProvider provider) {
    return traits(provider).supportsBaseUrl;
}

std::optional<QString> aiProviderDefaultBaseUrl(AiProvider provider) {
    const char* url = traits(provider).defaultBaseUrl;
    if (!url)
        return std::nullopt;
    return QString::fromLatin1(url);
}
