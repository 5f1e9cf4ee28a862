#pragma once

#include "ai/clients/chat_client.h"

#include <QUrl>

class QNetworkAccessManager;

// Chat client for a local Ollama server through its native API
// ("http://127.0.0.1:11434"). A local server needs no key, so none is sent.
class OllamaClient final : public ChatClient {
public:
    OllamaClient(QNetworkAccessManager& network, QUrl baseUrl);

    std::unique_ptr<ChatStream> streamChat(const ChatRequest& request) override;
    QCoro::Task<Result<QList<ListedModel>>> listModels() override;

    QUrl baseUrl() const override { return m_baseUrl; }
    bool hasApiKey() const override { return false; }

    // The installed models of a GET /api/tags reply, in the order received.
    // Fails when the reply has no "models" array.
    static Result<QList<ListedModel>> parseModelList(const nlohmann::ordered_json& reply);

private:
    QNetworkAccessManager& m_network;
    QUrl m_baseUrl;
};
