#pragma once

#include "ai/chat_types.h"
#include "ai/clients/stream_decoders.h"

// Reads the streamed reply of an OpenAI-style chat completions endpoint
// (OpenAI, OpenRouter, xAI, LM Studio, llama.cpp and other compatible
// servers): server-sent events whose data is a JSON chunk, closed by
// "data: [DONE]".
//
// Text comes from choices[0].delta.content, usage from whichever chunk carries
// a non-null "usage" (normally a last chunk with an empty "choices"). A chunk
// holding "error" is reported as an error event with the vendor's message.
class OpenAiStreamParser final : public ChatStreamParser {
public:
    QList<ChatStreamEvent> feed(QByteArrayView bytes) override;
    QList<ChatStreamEvent> finish() override;

private:
    void handle(const SseEvent& event, QList<ChatStreamEvent>& out);

    SseDecoder m_sse;
    bool m_done = false; // "[DONE]" arrived; anything after it is not part of the reply
    bool m_sawFinishReason = false;
};
