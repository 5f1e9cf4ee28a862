#include "ai/clients/anthropic_stream_parser.h"

#include "ai/clients/chat_json.h"

namespace {

using namespace chat_json;

const QString& kMalformed = kMalformedReply;

} // namespace

QList<ChatStreamEvent> AnthropicStreamParser::feed(QByteArrayView bytes) {
    QList<ChatStreamEvent> out;
    for (const SseEvent& event : m_sse.feed(bytes))
        handle(event, out);
    return out;
}

QList<ChatStreamEvent> AnthropicStreamParser::finish() {
    // An event still pending here lacks its closing blank line: the stream was
    // cut, and a half-received event is not acted on.
    m_sse.finish();
    return {};
}

void AnthropicStreamParser::handle(const SseEvent& event, QList<ChatStreamEvent>& out) {
    // The official SDKs ignore data that carries no event name; so do we, so a
    // proxy's stray data line cannot inject reply text.
    if (event.event.isEmpty())
        return;
    const QString& name = event.event;
    const bool wanted = name == QLatin1String("message_start") || name == QLatin1String("content_block_delta") ||
                        name == QLatin1String("message_delta") || name == QLatin1String("message_stop") ||
                        name == QLatin1String("error");
    if (!wanted)
        return; // ping, content_block_start/stop and whatever the vendor adds later

    const Json json = parseChunk(event.data);
    if (json.is_discarded() || !json.is_object()) {
        out.append(ChatStreamEvent::streamError(kMalformed));
        return;
    }

    if (name == QLatin1String("message_start")) {
        const Json* message = objectField(json, "message");
        const Json* usage = message ? objectField(*message, "usage") : nullptr;
        if (!usage)
            return;
        takePromptCounts(*usage);
        // The output count here is a placeholder; the real one comes with message_delta.
        if (currentUsage().promptTokens)
            out.append(ChatStreamEvent::usageReport(TokenUsage{currentUsage().promptTokens, std::nullopt}));
    } else if (name == QLatin1String("content_block_delta")) {
        const Json* delta = objectField(json, "delta");
        if (!delta || stringField(*delta, "type") != QLatin1String("text_delta"))
            return;
        const auto text = delta->find("text");
        if (text != delta->end() && text->is_string())
            out.append(ChatStreamEvent::textPiece(stringOf(*text)));
    } else if (name == QLatin1String("message_delta")) {
        const Json* usage = objectField(json, "usage");
        if (!usage)
            return;
        takePromptCounts(*usage);
        if (const auto output = countField(*usage, "output_tokens"))
            m_outputTokens = output; // cumulative: the last one is the total
        const TokenUsage counts = currentUsage();
        if (counts.promptTokens || counts.responseTokens)
            out.append(ChatStreamEvent::usageReport(counts));
    } else if (name == QLatin1String("message_stop")) {
        out.append(ChatStreamEvent::endOfReply());
    } else { // error
        QString message;
        if (const Json* error = objectField(json, "error")) {
            message = stringField(*error, "message");
            if (message.trimmed().isEmpty())
                message = stringField(*error, "type");
        }
        out.append(ChatStreamEvent::streamError(message));
    }
}

void AnthropicStreamParser::takePromptCounts(const nlohmann::ordered_json& usage) {
    if (const auto value = countField(usage, "input_tokens"))
        m_inputTokens = value;
    if (const auto value = countField(usage, "cache_creation_input_tokens"))
        m_cacheCreationTokens = value;
    if (const auto value = countField(usage, "cache_read_input_tokens"))
        m_cacheReadTokens = value;
}

TokenUsage AnthropicStreamParser::currentUsage() const {
    TokenUsage usage;
    // Cached prompt tokens are still prompt tokens (and billed as such), so the
    // prompt count is the sum of all three.
    if (m_inputTokens || m_cacheCreationTokens || m_cacheReadTokens)
        usage.promptTokens = addCounts(addCounts(m_inputTokens.value_or(0), m_cacheCreationTokens.value_or(0)),
                                       m_cacheReadTokens.value_or(0));
    usage.responseTokens = m_outputTokens;
    return usage;
}
