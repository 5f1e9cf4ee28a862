#pragma once

#include "ai/chat_types.h"
#include "ai/clients/stream_decoders.h"

#include <optional>

// Reads Anthropic's Messages stream: named server-sent events whose data is a
// JSON object. Reply text comes from "text_delta" content deltas only (thinking
// and tool-input deltas are not part of the answer), and the reply is complete
// once "message_stop" arrives.
class AnthropicStreamParser final : public ChatStreamParser {
public:
    QList<ChatStreamEvent> feed(QByteArrayView bytes) override;
    QList<ChatStreamEvent> finish() override;

private:
    void handle(const SseEvent& event, QList<ChatStreamEvent>& out);
    // Takes the input and cache counts of a usage object, keeping the earlier
    // value of any count it does not carry.
    void takePromptCounts(const nlohmann::ordered_json& usage);
    TokenUsage currentUsage() const;

    SseDecoder m_sse;
    std::optional<qint64> m_inputTokens;
    std::optional<qint64> m_cacheCreationTokens;
    std::optional<qint64> m_cacheReadTokens;
    std::optional<qint64> m_outputTokens;
};
