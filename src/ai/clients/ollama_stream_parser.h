#pragma once

#include "ai/chat_types.h"
#include "ai/clients/stream_decoders.h"

// Reads Ollama's native /api/chat stream: one JSON object per line. Text comes
// from message.content; the line with "done": true carries the token counts
// and ends the reply; {"error": "…"} is an error event.
class OllamaStreamParser final : public ChatStreamParser {
public:
    QList<ChatStreamEvent> feed(QByteArrayView bytes) override;
    QList<ChatStreamEvent> finish() override;

private:
    // False when the line is not a JSON object.
    bool handle(const QString& line, QList<ChatStreamEvent>& out);

    NdjsonDecoder m_lines;
    bool m_done = false; // the closing line arrived; anything after it is not part of the reply
};
