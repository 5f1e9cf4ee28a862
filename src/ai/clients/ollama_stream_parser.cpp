#include "ai/clients/ollama_stream_parser.h"

#include "ai/clients/chat_json.h"

namespace {

using namespace chat_json;

const QString& kMalformed = kMalformedReply;

} // namespace

QList<ChatStreamEvent> OllamaStreamParser::feed(QByteArrayView bytes) {
    QList<ChatStreamEvent> out;
    for (const QString& line : m_lines.feed(bytes)) {
        if (m_done)
            break;
        if (!handle(line, out))
            out.append(ChatStreamEvent::streamError(kMalformed));
    }
    return out;
}

QList<ChatStreamEvent> OllamaStreamParser::finish() {
    QList<ChatStreamEvent> out;
    const std::optional<QString> last = m_lines.finish();
    // A last line without its newline still counts when it is whole (the
    // closing object may simply lack the newline). One that does not parse
    // was cut off in transit: that is a truncated reply, which the missing
    // end event already says, not a malformed one.
    if (last && !m_done)
        handle(*last, out);
    return out;
}

bool OllamaStreamParser::handle(const QString& line, QList<ChatStreamEvent>& out) {
    const Json object = parseChunk(line);
    if (object.is_discarded() || !object.is_object())
        return false;

    if (const auto error = object.find("error"); error != object.end() && !error->is_null()) {
        QString message = stringOf(*error);
        if (message.isEmpty() && error->is_object())
            if (const auto inner = error->find("message"); inner != error->end())
                message = stringOf(*inner);
        out.append(ChatStreamEvent::streamError(message));
        return true;
    }

    if (const auto message = object.find("message"); message != object.end() && message->is_object()) {
        const auto content = message->find("content");
        out.append(ChatStreamEvent::textPiece(content != message->end() ? stringOf(*content) : QString()));
    }

    if (const auto done = object.find("done"); done != object.end() && done->is_boolean() && done->get<bool>()) {
        const TokenUsage usage{countField(object, "prompt_eval_count"), countField(object, "eval_count")};
        if (usage.promptTokens || usage.responseTokens)
            out.append(ChatStreamEvent::usageReport(usage));
        out.append(ChatStreamEvent::endOfReply());
        m_done = true;
    }
    return true;
}
