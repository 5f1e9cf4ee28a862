#pragma once

#include "ai/chat_types.h"
#include "ai/clients/stream_decoders.h"

// Reads Gemini's streamGenerateContent reply (requested with alt=sse): unnamed
// server-sent events, each a whole GenerateContentResponse. Every chunk carries
// running token totals; the chunk with a finish reason ends the reply.
class GeminiStreamParser final : public ChatStreamParser {
public:
    QList<ChatStreamEvent> feed(QByteArrayView bytes) override;
    QList<ChatStreamEvent> finish() override;

private:
    void handle(const SseEvent& event, QList<ChatStreamEvent>& out);

    SseDecoder m_sse;
};
