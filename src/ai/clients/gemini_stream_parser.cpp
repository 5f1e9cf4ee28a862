#include "ai/clients/gemini_stream_parser.h"

#include "ai/clients/chat_json.h"

namespace {

using namespace chat_json;

const QString& kMalformed = kMalformedReply;

// The reply text of one candidate. Parts flagged as thoughts are the model's
// reasoning summary, not its answer.
QString candidateText(const Json& candidate) {
    QString text;
    const Json* content = objectField(candidate, "content");
    if (!content)
        return text;
    const auto parts = content->find("parts");
    if (parts == content->end() || !parts->is_array())
        return text;
    for (const Json& part : *parts) {
        if (!part.is_object())
            continue;
        if (const auto thought = part.find("thought");
            thought != part.end() && thought->is_boolean() && thought->get<bool>())
            continue;
        text += stringField(part, "text");
    }
    return text;
}

} // namespace

QList<ChatStreamEvent> GeminiStreamParser::feed(QByteArrayView bytes) {
    QList<ChatStreamEvent> out;
    for (const SseEvent& event : m_sse.feed(bytes))
        handle(event, out);
    return out;
}

QList<ChatStreamEvent> GeminiStreamParser::finish() {
    // A chunk without its closing blank line was cut off in transit; it is not
    // acted on, so a truncated reply never looks finished.
    m_sse.finish();
    return {};
}

void GeminiStreamParser::handle(const SseEvent& event, QList<ChatStreamEvent>& out) {
    const Json json = parseChunk(event.data);
    if (json.is_discarded() || !json.is_object()) {
        out.append(ChatStreamEvent::streamError(kMalformed));
        return;
    }

    if (const auto error = json.find("error"); error != json.end() && !error->is_null()) {
        QString message;
        if (error->is_object()) {
            message = stringField(*error, "message");
            if (message.trimmed().isEmpty())
                message = stringField(*error, "status");
        } else if (error->is_string()) {
            message = QString::fromStdString(error->get<std::string>());
        }
        out.append(ChatStreamEvent::streamError(message));
        return;
    }

    const Json* candidate = nullptr;
    if (const auto candidates = json.find("candidates");
        candidates != json.end() && candidates->is_array() && !candidates->empty() && candidates->front().is_object())
        candidate = &candidates->front();

    if (!candidate) {
        // A prompt refused by the safety filters comes back as a 200 without
        // candidates; without this it would only look like a cut-off reply.
        if (const Json* feedback = objectField(json, "promptFeedback")) {
            const QString reason = stringField(*feedback, "blockReason");
            if (!reason.isEmpty()) {
                out.append(ChatStreamEvent::streamError(QStringLiteral("The request was blocked (%1).").arg(reason)));
                return;
            }
        }
    }

    if (candidate)
        out.append(ChatStreamEvent::textPiece(candidateText(*candidate)));

    if (const Json* usage = objectField(json, "usageMetadata")) {
        // Running totals: each report replaces the previous one. Thinking is
        // billed as output but not included in candidatesTokenCount.
        TokenUsage counts;
        counts.promptTokens = countField(*usage, "promptTokenCount");
        const auto candidates = countField(*usage, "candidatesTokenCount");
        const auto thoughts = countField(*usage, "thoughtsTokenCount");
        if (candidates || thoughts)
            counts.responseTokens = addCounts(candidates.value_or(0), thoughts.value_or(0));
        if (counts.promptTokens || counts.responseTokens)
            out.append(ChatStreamEvent::usageReport(counts));
    }

    if (candidate) {
        const QString reason = stringField(*candidate, "finishReason");
        // CONTINUATION asks the caller to resume with a continuation token; we
        // do not resume, so such a reply stays incomplete.
        if (!reason.isEmpty() && reason != QLatin1String("CONTINUATION"))
            out.append(ChatStreamEvent::endOfReply());
    }
}
