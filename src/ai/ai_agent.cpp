/*
 * Carries one chat request from prompt to recorded cost. sendStream() opens a stream on the client
 * and passes its text pieces straight on, while token counts wait in m_usage until the stream
 * completes. onCompleted() then prices them, and _recordUsage() awaits the recorder before
 * finished() or failed() goes out. m_active is the shared gate: once it is cleared, later outcomes
 * are dropped.
 */
#include "ai/ai_agent.h"

#include "ai/chat_stream.h"
#include "ai/clients/chat_client.h"
#include "ai/clients/chat_provider_factory.h"
#include "ai/pricing/pricing_catalog.h"
#include "ai/usage/usage_event.h"
#include "ai/usage/usage_recorder.h"

#include <QDateTime>
#include <QPointer>

QString AiAgent::usageNotRecordedText(const QString& reason) {
    return QStringLiteral("The reply is complete, but its usage (tokens and cost) could not be recorded: ") + reason;
}

AiAgent::AiAgent(std::optional<QString> apiKey, std::optional<QString> baseUrl, QString modelId,
                 const PricingCatalog& pricing, AiProvider provider, UsageRecorder& recorder, QString taskLabel,
                 QNetworkAccessManager& network, QObject* parent)
    : AiAgent(createChatProvider(provider, apiKey, baseUrl, network), std::move(modelId), pricing, provider, recorder,
              std::move(taskLabel), parent) {}

AiAgent::AiAgent(std::unique_ptr<ChatClient> client, QString modelId, const PricingCatalog& pricing,
                 AiProvider provider, UsageRecorder& recorder, QString taskLabel, QObject* parent)
    : QObject(parent), m_client(std::move(client)), m_modelId(std::move(modelId)), m_pricing(pricing),
      m_provider(provider), m_recorder(recorder), m_taskLabel(std::move(taskLabel)) {
    Q_ASSERT(m_client);
}

AiAgent::~AiAgent() = default;

void AiAgent::sendStream(const QString& prompt, const std::optional<QString>& systemPrompt) {
    // m_stream is not reset when a request ends, so in debug builds a second call trips this
    // assert.
    Q_ASSERT(!m_stream && !m_active);
    m_active = true;
    m_usage = {};
    m_stream = m_client->streamChat(ChatRequest{m_modelId, systemPrompt, prompt});
    connect(m_stream.get(), &ChatStream::textReceived, this, &AiAgent::chunkReceived);
    // A later report replaces the whole value: {12, none} followed by {12, 340} leaves 12 and 340
    // to be priced.
    connect(m_stream.get(), &ChatStream::usageReceived, this, [this](const TokenUsage& usage) { m_usage = usage; });
    connect(m_stream.get(), &ChatStream::completed, this, &AiAgent::onCompleted);
    connect(m_stream.get(), &ChatStream::failed, this, [this](const QString& message) {
        if (!m_active)
            return;
        m_active = false;
        Q_EMIT failed(message);
    });
}

void AiAgent::cancel() {
    // After the stream has completed, its own cancel() does nothing; this flag is what silences an
    // agent still awaiting the recorder.
    m_active = false;
    if (m_stream)
        m_stream->cancel();
}

void AiAgent::onCompleted() {
    if (!m_active)
        return;
    const qint64 input = m_usage.promptTokens.value_or(0);
    const qint64 output = m_usage.responseTokens.value_or(0);
    const double cost = m_pricing.estimateCost(m_provider, m_modelId, input, output);
    _recordUsage(input, output, cost);
}

QCoro::Task<> AiAgent::_recordUsage(qint64 inputTokens, qint64 outputTokens, double costUsd) {
    // The caller drops the task, so the agent may be deleted during the wait. The guarded pointer
    // then reads null, and after the co_await members are reached only through it.
    QPointer<AiAgent> self(this);
    UsageEvent event(QDateTime::currentDateTimeUtc(), m_provider, m_modelId, inputTokens, outputTokens, costUsd,
                     m_taskLabel);
    const Result<std::monostate> stored = co_await m_recorder.record(std::move(event));
    if (!self || !self->m_active)
        co_return;
    self->m_active = false;
    if (stored)
        Q_EMIT self->finished();
    else
        Q_EMIT self->failed(usageNotRecordedText(stored.error()));
}
