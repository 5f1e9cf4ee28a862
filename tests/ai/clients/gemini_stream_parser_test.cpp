/*
 * Checks the events that GeminiStreamParser makes from Gemini's streamed JSON chunks. Helpers
 * frame the chunks, run() feeds a stream in pieces to a new parser and calls finish() at the end,
 * and cases() lists streams with the exact events expected. Unlike a stream with a separate stop
 * event, the reply here ends with a finish reason inside a normal chunk, so text, usage and end
 * can all come from one chunk, in that order.
 */
#include "ai/clients/gemini_stream_parser.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Event = ChatStreamEvent;

// One chunk the way Gemini frames it: CRLF line ends.
QByteArray chunk(const QByteArray& json) {
    return "data: " + json + "\r\n\r\n";
}

// partsJson must be a complete JSON array and usageJson a complete object, since both are inserted
// unchanged. Leaving finishReason null omits the field and so builds a chunk from the middle of a
// reply.
QByteArray textChunk(const QByteArray& partsJson, const QByteArray& usageJson, const char* finishReason = nullptr) {
    QByteArray candidate = R"({"content":{"role":"model","parts":)" + partsJson + R"(},"index":0)";
    if (finishReason)
        candidate += QByteArray(R"(,"finishReason":")") + finishReason + "\"";
    candidate += "}";
    return chunk(R"({"candidates":[)" + candidate + R"(],"usageMetadata":)" + usageJson +
                 R"(,"modelVersion":"gemini-2.5-flash","responseId":"r1"})");
}

Event usage(std::optional<qint64> prompt, std::optional<qint64> response) {
    return Event::usageReport(TokenUsage{prompt, response});
}

QList<Event> run(const QByteArray& input, qsizetype piece) {
    GeminiStreamParser parser;
    QList<Event> events;
    if (piece <= 0)
        piece = qMax<qsizetype>(1, input.size());
    for (qsizetype pos = 0; pos < input.size(); pos += piece)
        events += parser.feed(QByteArrayView(input).sliced(pos, qMin(piece, input.size() - pos)));
    events += parser.finish();
    return events;
}

struct Case {
    const char* name;
    QByteArray input;
    QList<Event> expected;
};

QList<Case> cases() {
    // Running totals for the whole reply: each later chunk replaces the counts of the one before.
    const QByteArray u1 = R"({"promptTokenCount":7,"candidatesTokenCount":1,"totalTokenCount":8})";
    const QByteArray u2 = R"({"promptTokenCount":7,"candidatesTokenCount":3,"totalTokenCount":10})";
    const QByteArray u3 = R"({"promptTokenCount":7,"candidatesTokenCount":4,"totalTokenCount":11})";
    // Thinking tokens are added to the output, so 2 + 10 gives 12, while the thought text itself
    // is skipped. A chunk with a candidate yields a text event even when the text is empty; a
    // chunk with only usage yields none. STOP, MAX_TOKENS and SAFETY end the reply, CONTINUATION
    // does not. A blocked prompt gives just the error, without its usage. In the last case
    // chopped(2) removes the closing blank line, so the final chunk is dropped with its text,
    // usage and end.
    return {
        {"complete reply with running usage totals",
         textChunk(R"([{"text":"Hel"}])", u1) +
             textChunk(R"([{"text":"lo \"w\u00f6rld\" \\ )"
                       "\xF0\x9F\x98\x80"
                       R"(\n"}])",
                       u2) +
             textChunk(R"([{"text":""}])", u3, "STOP"),
         {Event::textPiece("Hel"), usage(7, 1),
          Event::textPiece(QString::fromUtf8("lo \"w\xC3\xB6rld\" \\ \xF0\x9F\x98\x80\n")), usage(7, 3),
          Event::textPiece(""), usage(7, 4), Event::endOfReply()}},
        {"parts are joined and thought parts skipped; thinking tokens count as output",
         textChunk(R"([{"text":"planning...","thought":true},{"text":"An"},{"text":"swer"},{"inlineData":{}}])",
                   R"({"promptTokenCount":5,"candidatesTokenCount":2,"thoughtsTokenCount":10,"totalTokenCount":17})",
                   "STOP"),
         {Event::textPiece("Answer"), usage(5, 12), Event::endOfReply()}},
        {"a candidate without content still yields an (empty) text event",
         chunk(R"({"candidates":[{"finishReason":"MAX_TOKENS","index":0}],"usageMetadata":{"promptTokenCount":2}})"),
         {Event::textPiece(""), usage(2, std::nullopt), Event::endOfReply()}},
        {"usage-only chunk",
         textChunk(R"([{"text":"a"}])", u1) +
             chunk(R"({"usageMetadata":{"promptTokenCount":7,"candidatesTokenCount":2}})") +
             textChunk(R"([{"text":"b"}])", u3, "STOP"),
         {Event::textPiece("a"), usage(7, 1), usage(7, 2), Event::textPiece("b"), usage(7, 4), Event::endOfReply()}},
        {"safety stop ends the reply",
         textChunk(R"([{"text":"x"}])", u1, "SAFETY"),
         {Event::textPiece("x"), usage(7, 1), Event::endOfReply()}},
        {"a continuation is not an end",
         textChunk(R"([{"text":"x"}])", u1, "CONTINUATION"),
         {Event::textPiece("x"), usage(7, 1)}},
        {"lf line ends and comments are accepted too",
         QByteArray(": hi\n\n") +
             R"(data: {"candidates":[{"content":{"parts":[{"text":"ok"}]},"finishReason":"STOP"}]})" + "\n\n",
         {Event::textPiece("ok"), Event::endOfReply()}},
        {"error chunk after some text",
         textChunk(R"([{"text":"partial"}])", u1) +
             chunk(R"({"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})"),
         {Event::textPiece("partial"), usage(7, 1), Event::streamError("The model is overloaded.")}},
        {"error chunk without a message uses its status",
         chunk(R"({"error":{"code":500,"status":"INTERNAL"}})"),
         {Event::streamError("INTERNAL")}},
        {"blocked prompt",
         chunk(R"({"promptFeedback":{"blockReason":"SAFETY","safetyRatings":[]},)"
               R"("usageMetadata":{"promptTokenCount":4,"totalTokenCount":4}})"),
         {Event::streamError("The request was blocked (SAFETY).")}},
        {"malformed json",
         textChunk(R"([{"text":"a"}])", u1) + chunk(R"({"candidates":[{"content":)"),
         {Event::textPiece("a"), usage(7, 1), Event::streamError("Malformed reply from the server.")}},
        {"cut off before the finish reason: no end",
         textChunk(R"([{"text":"a"}])", u1) + textChunk(R"([{"text":"b"}])", u2),
         {Event::textPiece("a"), usage(7, 1), Event::textPiece("b"), usage(7, 3)}},
        {"last chunk without its closing blank line does not end the reply",
         textChunk(R"([{"text":"a"}])", u1) + textChunk(R"([{"text":"b"}])", u3, "STOP").chopped(2),
         {Event::textPiece("a"), usage(7, 1)}},
    };
}

TEST(GeminiStreamParserTest, EventsDoNotDependOnHowBytesArrive) {
    for (const Case& c : cases()) {
        // Pieces of 1 split every CRLF pair, and pieces of 3 can never hold the 4-byte emoji
        // whole.
        for (qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(11)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(run(c.input, piece), c.expected);
        }
    }
}

TEST(GeminiStreamParserTest, CrlfAndUtfEightCharacterSplitAcrossFeeds) {
    // Cut between the "\r" and "\n" that end the data line, and inside the 3-byte euro sign.
    const QByteArray input = textChunk("[{\"text\":\"\xE2\x82\xAC 5\"}]", "{}", "STOP");
    const qsizetype euro = input.indexOf("\xE2");
    // The input ends in "\r\n\r\n", so size - 3 is the first "\n". The second feed stops just
    // before it, with the "\r" as its last byte.
    const qsizetype cr = input.size() - 3;
    GeminiStreamParser parser;
    // Ends after two of the three bytes of the euro sign.
    QList<Event> events = parser.feed(QByteArrayView(input).first(euro + 2));
    events += parser.feed(QByteArrayView(input).sliced(euro + 2, cr - euro - 2));
    // The data line is there, but the blank line that closes the event is not, so nothing may come
    // out yet.
    EXPECT_TRUE(events.isEmpty());
    events += parser.feed(QByteArrayView(input).sliced(cr));
    events += parser.finish();
    // The empty usage object produces no usage event. A "\n" taken as a second line end after the
    // split "\r" would close the event too early, though the final list could still look the same;
    // the check above covers that moment more closely.
    const QList<Event> expected = {Event::textPiece(QString::fromUtf8("\xE2\x82\xAC 5")), Event::endOfReply()};
    EXPECT_EQ(events, expected);
}

} // namespace
