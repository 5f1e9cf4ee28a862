#pragma once

#include "ai/ai_provider.h"

#include <cstddef>
#include <iterator>

// The wire protocol a provider speaks, and so the client made for it.
enum class ChatClientKind { openAiCompatible, anthropic, gemini, ollama };

// The built-in model identifier per tier; nullptr where the table has none.
struct TierModelIds {
    const char* light = nullptr;
    const char* standard = nullptr;
    const char* advanced = nullptr;
};

// Everything fixed about one AI vendor. The functions of ai_provider.h, the
// chat client factory and the model catalogue all read these rows, so a
// vendor is described in one place.
struct ProviderTraits {
    AiProvider provider;
    // Stored key (model configuration, credential store entries, usage events).
    const char* key;
    // Name shown to the user.
    const char* label;
    // Key in the pricing catalogue; also the provider name an OpenAI-compatible client is given.
    const char* pricingId;
    // The name the client uses for the vendor in what it reports.
    const char* clientName;
    ChatClientKind client;
    // A request is refused unless a non-blank key is stored.
    bool requiresApiKey;
    // The settings offer a key field and requests read the stored key.
    bool acceptsApiKey;
    // Runs on the user's machine: usage costs nothing, connection errors suggest starting the server.
    bool isLocal;
    // The settings offer a base-address field.
    bool supportsBaseUrl;
    // The address used when the user set none; nullptr leaves it to the vendor endpoint.
    const char* defaultBaseUrl;
    // The vendor's public API root, used when the settings name no address,
    // and the vendor SDK's environment variable that replaces it (nullptr: none).
    const char* vendorEndpoint;
    const char* endpointVariable;
    // What the vendor's model list puts before the identifiers that requests
    // and the catalogue use (Gemini lists "models/<id>"); nullptr: nothing.
    const char* listedModelPrefix;
    // The server may sell any vendor's models, so a price is looked up by the
    // model's identifier across the whole pricing catalogue when its own has none.
    bool pricedAcrossVendors;
    // The catalogue's recommendations per tier, for text & vision and for images.
    TierModelIds textVisionModels;
    TierModelIds imageModels;
};

// Local servers are addressed by the numeric loopback address: "localhost" may
// resolve to ::1 first while these servers listen on IPv4 by default.
inline constexpr ProviderTraits kProviderTraits[] = {
    {.provider = AiProvider::openai,
     .key = "openai",
     .label = "OpenAI",
     .pricingId = "openai",
     .clientName = "OpenAI",
     .client = ChatClientKind::openAiCompatible,
     .requiresApiKey = true,
     .acceptsApiKey = true,
     .isLocal = false,
     .supportsBaseUrl = false,
     .defaultBaseUrl = nullptr,
     .vendorEndpoint = "https://api.openai.com/v1",
     .endpointVariable = "OPENAI_BASE_URL",
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = false,
     .textVisionModels = {"gpt-4.1-nano", "gpt-4.1-mini", "gpt-4.1"},
     .imageModels = {}},
    {.provider = AiProvider::anthropic,
     .key = "anthropic",
     .label = "Anthropic",
     .pricingId = "anthropic",
     .clientName = "Anthropic",
     .client = ChatClientKind::anthropic,
     .requiresApiKey = true,
     .acceptsApiKey = true,
     .isLocal = false,
     .supportsBaseUrl = false,
     .defaultBaseUrl = nullptr,
     .vendorEndpoint = "https://api.anthropic.com",
     .endpointVariable = "ANTHROPIC_BASE_URL",
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = false,
     .textVisionModels = {"claude-haiku-4-5", "claude-sonnet-4-5", "claude-opus-4-8"},
     .imageModels = {}},
    {.provider = AiProvider::gemini,
     .key = "gemini",
     .label = "Google Gemini",
     .pricingId = "google",
     .clientName = "Google Gemini",
     .client = ChatClientKind::gemini,
     .requiresApiKey = true,
     .acceptsApiKey = true,
     .isLocal = false,
     .supportsBaseUrl = false,
     .defaultBaseUrl = nullptr,
     .vendorEndpoint = "https://generativelanguage.googleapis.com",
     .endpointVariable = "GOOGLE_GEMINI_BASE_URL",
     .listedModelPrefix = "models/",
     .pricedAcrossVendors = false,
     .textVisionModels = {"gemini-3.1-flash-lite", "gemini-3.5-flash", "gemini-3.1-pro-preview"},
     .imageModels = {"gemini-3.1-flash-lite-image", "gemini-3.1-flash-image", "gemini-3-pro-image"}},
    {.provider = AiProvider::grok,
     .key = "grok",
     .label = "xAI (Grok)",
     .pricingId = "xai",
     .clientName = "xAI",
     .client = ChatClientKind::openAiCompatible,
     .requiresApiKey = true,
     .acceptsApiKey = true,
     .isLocal = false,
     .supportsBaseUrl = false,
     .defaultBaseUrl = nullptr,
     .vendorEndpoint = "https://api.x.ai/v1",
     .endpointVariable = "XAI_BASE_URL",
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = false,
     .textVisionModels = {"grok-4.20-0309-non-reasoning", "grok-4.3", "grok-4.5"},
     .imageModels = {}},
    {.provider = AiProvider::openrouter,
     .key = "openrouter",
     .label = "OpenRouter",
     .pricingId = "openrouter",
     .clientName = "OpenRouter",
     .client = ChatClientKind::openAiCompatible,
     .requiresApiKey = true,
     .acceptsApiKey = true,
     .isLocal = false,
     .supportsBaseUrl = false,
     .defaultBaseUrl = "https://openrouter.ai/api/v1",
     .vendorEndpoint = nullptr,
     .endpointVariable = nullptr,
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = false,
     .textVisionModels = {},
     .imageModels = {}},
    {.provider = AiProvider::ollama,
     .key = "ollama",
     .label = "Ollama",
     .pricingId = "ollama",
     .clientName = "Ollama",
     .client = ChatClientKind::ollama,
     .requiresApiKey = false,
     .acceptsApiKey = false,
     .isLocal = true,
     .supportsBaseUrl = true,
     .defaultBaseUrl = "http://127.0.0.1:11434",
     .vendorEndpoint = nullptr,
     .endpointVariable = nullptr,
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = false,
     .textVisionModels = {},
     .imageModels = {}},
    {.provider = AiProvider::lmstudio,
     .key = "lmstudio",
     .label = "LM Studio",
     .pricingId = "lmstudio",
     .clientName = "LM Studio",
     .client = ChatClientKind::openAiCompatible,
     .requiresApiKey = false,
     .acceptsApiKey = false,
     .isLocal = true,
     .supportsBaseUrl = true,
     .defaultBaseUrl = "http://127.0.0.1:1234/v1",
     .vendorEndpoint = nullptr,
     .endpointVariable = nullptr,
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = false,
     .textVisionModels = {},
     .imageModels = {}},
    {.provider = AiProvider::llamacpp,
     .key = "llamacpp",
     .label = "llama.cpp",
     .pricingId = "llamacpp",
     .clientName = "llama.cpp",
     .client = ChatClientKind::openAiCompatible,
     .requiresApiKey = false,
     .acceptsApiKey = false,
     .isLocal = true,
     .supportsBaseUrl = true,
     .defaultBaseUrl = "http://127.0.0.1:8080/v1",
     .vendorEndpoint = nullptr,
     .endpointVariable = nullptr,
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = false,
     .textVisionModels = {},
     .imageModels = {}},
    // Any OpenAI-compatible server the user names. Without one the client
    // falls back to OpenAI's endpoint, and a key kept for that other server
    // must not travel there.
    {.provider = AiProvider::other,
     .key = "other",
     .label = "Other (OpenAI-compatible)",
     .pricingId = "openai-compatible",
     .clientName = "Other (OpenAI-compatible)",
     .client = ChatClientKind::openAiCompatible,
     .requiresApiKey = false,
     .acceptsApiKey = true,
     .isLocal = false,
     .supportsBaseUrl = true,
     .defaultBaseUrl = nullptr,
     .vendorEndpoint = "https://api.openai.com/v1",
     .endpointVariable = "OPENAI_BASE_URL",
     .listedModelPrefix = nullptr,
     .pricedAcrossVendors = true,
     .textVisionModels = {},
     .imageModels = {}},
};

// The rows follow the enum, so a provider finds its row by index.
static_assert(std::size(kProviderTraits) == std::size(kAllAiProviders));
static_assert([] {
    for (std::size_t i = 0; i < std::size(kProviderTraits); ++i) {
        if (kProviderTraits[i].provider != kAllAiProviders[i] || static_cast<std::size_t>(kAllAiProviders[i]) != i)
            return false;
    }
    return true;
}());

constexpr const ProviderTraits& providerTraits(AiProvider provider) {
    return kProviderTraits[static_cast<std::size_t>(provider)];
}
