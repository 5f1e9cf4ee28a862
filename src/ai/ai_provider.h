#pragma once

#include <QString>
#include <optional>

// The AI services this program can talk to, in the order the provider
// drop-down lists them. The key (aiProviderKey) is how a provider is stored
// everywhere: model configuration, credential store entries, usage events.
// What is fixed about each one is its row in kProviderTraits (provider_traits.h).
enum class AiProvider { openai, anthropic, gemini, grok, openrouter, ollama, lmstudio, llamacpp, other };

inline constexpr AiProvider kAllAiProviders[] = {
    AiProvider::openai, AiProvider::anthropic, AiProvider::gemini,   AiProvider::grok,  AiProvider::openrouter,
    AiProvider::ollama, AiProvider::lmstudio,  AiProvider::llamacpp, AiProvider::other,
};

// Stored key: "openai", "anthropic", "gemini", "grok", "openrouter", "ollama",
// "lmstudio", "llamacpp", "other".
QString aiProviderKey(AiProvider provider);
// Exact, case-sensitive match on the stored key; anything else is none.
std::optional<AiProvider> aiProviderFromKey(const QString& key);

// Name shown to the user (drop-down, headings, error messages).
QString aiProviderLabel(AiProvider provider);
// Key of the provider in the pricing catalogue; for the OpenAI-compatible
// local and "other" providers also the provider name handed to the chat client.
QString aiProviderPricingId(AiProvider provider);
// A request is refused unless a non-blank key is stored.
bool aiProviderRequiresApiKey(AiProvider provider);
// The settings offer a key field and requests read the stored key (optional for `other`).
bool aiProviderAcceptsApiKey(AiProvider provider);
// Runs on the user's machine: usage costs nothing, connection errors suggest starting the server.
bool aiProviderIsLocal(AiProvider provider);
// The settings offer a base-address field.
bool aiProviderSupportsBaseUrl(AiProvider provider);
// Address used when the user set none; none leaves the endpoint to the vendor's client.
std::optional<QString> aiProviderDefaultBaseUrl(AiProvider provider);
