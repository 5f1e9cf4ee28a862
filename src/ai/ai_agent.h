#pragma once

#include "ai/ai_provider.h"
#include "ai/chat_types.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class ChatClient;
class ChatStream;
class PricingCatalog;
class QNetworkAccessManager;
class UsageRecorder;

// One streamed AI request: builds the provider's chat client, sends the
// system prompt and the user's text, forwards the reply's text pieces as they
// arrive and, once the reply is complete, records its token usage and cost.
// One agent per request; it is not reused.
//
// Connect to the signals, then call sendStream(). Exactly one of finished()
// or failed() follows, unless cancel() came first. No usage is recorded for a
// failed or cancelled request.
class AiAgent final : public QObject {
    Q_OBJECT
public:
    // `pricing` and `recorder` must outlive the agent. `taskLabel` is stored
    // with the usage event (the transform's identifier).
    AiAgent(std::optional<QString> apiKey, std::optional<QString> baseUrl, QString modelId,
            const PricingCatalog& pricing, AiProvider provider, UsageRecorder& recorder, QString taskLabel,
            QNetworkAccessManager& network, QObject* parent = nullptr);
    // For tests: an agent over a ready-made client.
    AiAgent(std::unique_ptr<ChatClient> client, QString modelId, const PricingCatalog& pricing, AiProvider provider,
            UsageRecorder& recorder, QString taskLabel, QObject* parent = nullptr);
    ~AiAgent() override;

    AiProvider provider() const { return m_provider; }
    const QString& modelId() const { return m_modelId; }
    const QString& taskLabel() const { return m_taskLabel; }
    const ChatClient& client() const { return *m_client; }

    // Starts the request at once: `prompt` is the only user message; a given
    // `systemPrompt` (even an empty one) is sent as the system message.
    void sendStream(const QString& prompt, const std::optional<QString>& systemPrompt);
    // Aborts the request; nothing is recorded and no signal follows.
    void cancel();

    // What failed() says when the reply arrived whole but its usage row could
    // not be stored: the money is spent, so the user is told it went unrecorded.
    static QString usageNotRecordedText(const QString& reason);

Q_SIGNALS:
    // One text piece of the reply, in order; may be empty.
    void chunkReceived(const QString& chunk);
    // The reply was complete and its usage recorded.
    void finished();
    void failed(const QString& message);

private:
    void onCompleted();
    QCoro::Task<> _recordUsage(qint64 inputTokens, qint64 outputTokens, double costUsd);

    std::unique_ptr<ChatClient> m_client;
    std::unique_ptr<ChatStream> m_stream;
    QString m_modelId;
    const PricingCatalog& m_pricing;
    AiProvider m_provider;
    UsageRecorder& m_recorder;
    QString m_taskLabel;
    TokenUsage m_usage;
    bool m_active = false;
};
