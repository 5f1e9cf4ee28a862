#include "ai/clients/openai_stream_parser.h"

#include "ai/clients/chat_json.h"

namespace {

using namespace chat_json;

const QString& kMalformed = kMalformedReply;

// The readable part of an "error" member: OpenAI puts it in error.message,
// OpenRouter too (next to a numeric code); a few servers send a bare string.
QString errorMessage(const Json& error) {
    if (error.is_string())
        return stringOf(error);
    if (!error.is_object())
        return {};
    if (const auto message = error.find("message"); message != error.end()) {
        const QString text = stringOf(*message);
        if (!text.trimmed().isEmpty())
            return text;
    }
    if (const auto type = error.find("type"); type != error.end())
        return stringOf(*type);
    return {};
}

} // namespace

QList<ChatStreamEvent> OpenAiStreamParser::feed(QByteArrayView bytes) {
    QList<ChatStreamEvent> out;
    for (const SseEvent& event : m_sse.feed(bytes)) {
        if (m_done)
            break;
        handle(event, out);
    }
    return out;
}

QList<ChatStreamEvent> OpenAiStreamParser::finish() {
    const bool cleanBoundary = m_sse.finish();
    // Only "[DONE]" marks the end, but some compatible servers never send it
    // and simply close the stream after the chunk carrying finish_reason. Such
    // a reply is accepted as complete when the body stopped on an event
    // boundary; without a finish_reason, or with an event cut in half, it was
    // truncated.
    if (!m_done && m_sawFinishReason && cleanBoundary) {
        m_done = true;
        return {ChatStreamEvent::endOfReply()};
    }
    return {};
}

void OpenAiStreamParser::handle(const SseEvent& event, QList<ChatStreamEvent>& out) {
    if (event.data.trimmed() == QLatin1String("[DONE]")) {
        m_done = true;
        out.append(ChatStreamEvent::endOfReply());
        return;
    }

    const Json chunk = parseChunk(event.data);
    if (chunk.is_discarded() || !chunk.is_object()) {
        out.append(ChatStreamEvent::streamError(kMalformed));
        return;
    }

    if (const auto error = chunk.find("error"); error != chunk.end() && !error->is_null()) {
        out.append(ChatStreamEvent::streamError(errorMessage(*error)));
        return;
    }

    // The usage chunk has an empty "choices"; never assume a first choice.
    if (const auto choices = chunk.find("choices");
        choices != chunk.end() && choices->is_array() && !choices->empty() && choices->front().is_object()) {
        const Json& choice = choices->front();
        if (const auto delta = choice.find("delta"); delta != choice.end() && delta->is_object()) {
            const auto content = delta->find("content");
            out.append(ChatStreamEvent::textPiece(content != delta->end() ? stringOf(*content) : QString()));
        }
        if (const auto reason = choice.find("finish_reason"); reason != choice.end() && !reason->is_null())
            m_sawFinishReason = true;
    }

    if (const auto usage = chunk.find("usage"); usage != chunk.end() && usage->is_object()) {
        out.append(ChatStreamEvent::usageReport(
            TokenUsage{countField(*usage, "prompt_tokens"), countField(*usage, "completion_tokens")}));
    }
}
