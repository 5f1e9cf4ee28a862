#pragma once

#include "ai/clients/chat_client.h"

#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// Google's Gemini API (generativelanguage, v1beta): streamed chat and the model
// list. The base address carries no API version ("https://generativelanguage.googleapis.com").
class GeminiClient final : public ChatClient {
public:
    GeminiClient(QNetworkAccessManager& network, QUrl baseUrl, std::optional<QString> apiKey);

    std::unique_ptr<ChatStream> streamChat(const ChatRequest& request) override;
    // Model ids are the names as received ("models/gemini-2.5-flash").
    QCoro::Task<Result<QList<ListedModel>>> listModels() override;

    QUrl baseUrl() const override { return m_baseUrl; }
    bool hasApiKey() const override { return m_apiKey.has_value(); }

    // "<status> <message>" from Gemini's {"error":{"code","message","status"}} body.
    static QString formatHttpError(int status, const QByteArray& body);

private:
    QNetworkRequest request(const QUrl& url) const;

    QNetworkAccessManager& m_network;
    QUrl m_baseUrl;
    std::optional<QString> m_apiKey; // none when no usable key was given
};
