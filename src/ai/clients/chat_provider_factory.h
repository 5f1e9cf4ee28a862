#pragma once

#include "ai/ai_provider.h"
#include "ai/clients/chat_client.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Builds the chat client of the kind `provider`'s row in kProviderTraits
// names. The base address is `baseUrl` trimmed when not empty, else the
// provider's default; the cloud vendors' clients (openai, anthropic, gemini,
// grok) ignore it and use the vendor's public endpoint, which the vendor SDK's
// environment variable replaces (OPENAI_BASE_URL, ANTHROPIC_BASE_URL,
// GOOGLE_GEMINI_BASE_URL, XAI_BASE_URL). Keys go only to the provider they
// were given for; lmstudio and llamacpp never get one, ollama neither.
std::unique_ptr<ChatClient> createChatProvider(AiProvider provider, const std::optional<QString>& apiKey,
                                               const std::optional<QString>& baseUrl, QNetworkAccessManager& network);

// The factory's shape, for services that tests hand a fake factory.
using ChatProviderFactory = std::function<std::unique_ptr<ChatClient>(
    AiProvider provider, const std::optional<QString>& apiKey, const std::optional<QString>& baseUrl)>;
