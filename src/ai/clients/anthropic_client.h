#pragma once

#include "ai/clients/chat_client.h"

#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// Anthropic's Messages API: streamed chat and the model list.
class AnthropicClient final : public ChatClient {
public:
    AnthropicClient(QNetworkAccessManager& network, QUrl baseUrl, std::optional<QString> apiKey);

    std::unique_ptr<ChatStream> streamChat(const ChatRequest& request) override;
    QCoro::Task<Result<QList<ListedModel>>> listModels() override;

    QUrl baseUrl() const override { return m_baseUrl; }
    bool hasApiKey() const override { return m_apiKey.has_value(); }

    // The max_tokens sent for `model`: Anthropic requires the field, and the
    // older Claude 3 models reject anything above 4096.
    static int maxTokensFor(const QString& model);

private:
    QNetworkRequest request(const QUrl& url) const;

    QNetworkAccessManager& m_network;
    QUrl m_baseUrl;
    std::optional<QString> m_apiKey; // none when no usable key was given
};
