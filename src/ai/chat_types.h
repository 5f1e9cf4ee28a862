#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Plain values shared by every vendor's chat client.

// One chat request: an optional system message and the user's text, sent to
// `model` with the vendor's default options.
struct ChatRequest {
    QString model;
    std::optional<QString> systemPrompt; // none: no system message; empty: an empty one is still sent
    QString userText;
};

// Token counts as the vendor reported them; a count it did not report is none.
struct TokenUsage {
    std::optional<qint64> promptTokens;
    std::optional<qint64> responseTokens;

    bool operator==(const TokenUsage&) const = default;
};

// What a listed model can be used for.
enum class ModelKind { chat, embeddings, image, media };

// One entry of a provider's model list.
struct ListedModel {
    QString id;
    QList<ModelKind> kinds;
    std::optional<QString> displayName;
    // Vendor data passed through as it came (OpenRouter's "pricing" object); always a JSON object.
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
};

// One thing a vendor's stream told us.
struct ChatStreamEvent {
    enum class Kind {
        text,  // a piece of reply text (may be empty)
        usage, // token counts; a later report replaces an earlier one
        end,   // the vendor's end-of-reply marker: the reply is complete
        error, // an error event inside the stream; `text` is the vendor's message
    };
    Kind kind = Kind::text;
    QString text;
    TokenUsage usage;

    static ChatStreamEvent textPiece(QString piece) { return {Kind::text, std::move(piece), {}}; }
    static ChatStreamEvent usageReport(TokenUsage counts) { return {Kind::usage, {}, counts}; }
    static ChatStreamEvent endOfReply() { return {Kind::end, {}, {}}; }
    static ChatStreamEvent streamError(QString message) { return {Kind::error, std::move(message), {}}; }

    bool operator==(const ChatStreamEvent&) const = default;
};

// Turns one vendor's streamed reply body (a successful HTTP response) into
// events. Bytes arrive in arbitrary pieces; the parser frames them itself
// (see SseDecoder / NdjsonDecoder). Unknown fields and event types are ignored.
class ChatStreamParser {
public:
    virtual ~ChatStreamParser() = default;
    // The events completed by these bytes, in stream order.
    virtual QList<ChatStreamEvent> feed(QByteArrayView bytes) = 0;
    // The body ended: the events of whatever was still pending (for example a
    // last NDJSON line without its newline). A reply is complete only if an
    // `end` event was reported at some point.
    virtual QList<ChatStreamEvent> finish() = 0;
};
