#pragma once

#include "ai/clients/chat_client.h"

#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// Chat client for every service that speaks OpenAI's chat completions API:
// OpenAI itself, OpenRouter, xAI, and local servers such as LM Studio or
// llama.cpp. `baseUrl` is the API root ("https://api.openai.com/v1",
// "https://openrouter.ai/api/v1"); the key, when given, travels as a bearer
// token, and local servers usually need none.
class OpenAiCompatibleClient final : public ChatClient {
public:
    OpenAiCompatibleClient(QNetworkAccessManager& network, QUrl baseUrl, std::optional<QString> apiKey,
                           QString providerName, QString displayName);

    std::unique_ptr<ChatStream> streamChat(const ChatRequest& request) override;
    QCoro::Task<Result<QList<ListedModel>>> listModels() override;

    QUrl baseUrl() const override { return m_baseUrl; }
    bool hasApiKey() const override { return m_apiKey.has_value(); }

    // Provider key this client was made for ("openai", "openrouter", …).
    QString providerName() const { return m_providerName; }
    // Name shown to the user.
    QString displayName() const { return m_displayName; }

    // The model list of a GET {base}/models reply, in the order received.
    // Fails when the reply has no "data" array.
    static Result<QList<ListedModel>> parseModelList(const nlohmann::ordered_json& reply);

private:
    QNetworkRequest request(const QString& path) const;

    QNetworkAccessManager& m_network;
    QUrl m_baseUrl;
    std::optional<QString> m_apiKey; // none when no usable key was given
    QString m_providerName;
    QString m_displayName;
};
