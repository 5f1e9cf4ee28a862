/*
 * Checks OpenAiStreamParser by comparing the events it reports with a written-out list for sample
 * replies. Small builders turn JSON fragments into server-sent event bytes, and a table pairs each
 * input with its expected events. Three runners feed the same bytes whole, one at a time or cut in
 * two, then call finish() and append its events, since a close alone may complete a reply. A list
 * without an end-of-reply event stands for a reply that failed or was cut off.
 */
#include "ai/clients/openai_stream_parser.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Event = ChatStreamEvent;

// The first newline ends the data line and the second is the blank line that completes the event;
// cases that drop the second one rely on this.
QByteArray data(const QByteArray& json) {
    return "data: " + json + "\n\n";
}

// Both arguments are raw JSON spliced into the text, so a finish reason must bring its own quotes:
// "stop" with quotes, but a bare null for a chunk in mid-reply.
QByteArray chunk(const QByteArray& delta, const QByteArray& finishReason = "null") {
    return data(R"({"id":"chatcmpl-1","object":"chat.completion.chunk","created":1,"model":"gpt-x",)"
                R"("system_fingerprint":"fp","choices":[{"index":0,"delta":)" +
                delta + R"(,"logprobs":null,"finish_reason":)" + finishReason + R"(}],"usage":null})");
}

// With an empty choices list this chunk yields no text piece, just usage(12, 5); the total and the
// detail counts have no counterpart in the expected event.
const QByteArray kUsageChunk =
    data(R"({"id":"chatcmpl-1","object":"chat.completion.chunk","created":1,"model":"gpt-x","choices":[],)"
         R"("usage":{"prompt_tokens":12,"completion_tokens":5,"total_tokens":17,)"
         R"("prompt_tokens_details":{"cached_tokens":0},"completion_tokens_details":{"reasoning_tokens":0}}})");
const QByteArray kDone = "data: [DONE]\n\n";

Event text(const char* utf8) {
    return Event::textPiece(QString::fromUtf8(utf8));
}
// A count absent from the reply is nullopt rather than zero: a usage object with just
// prompt_tokens 3 is expected as usage(3, std::nullopt).
Event usage(std::optional<qint64> in, std::optional<qint64> out) {
    return Event::usageReport(TokenUsage{in, out});
}

struct Case {
    const char* name;
    QByteArray input;
    QList<Event> expected;
};

// Expected lists include what finish() adds. After stop plus usage the end-of-reply event can come
// from the close alone, whereas a partial event left in the buffer suppresses it even though a
// finish reason was seen.
QList<Case> cases() {
    const QByteArray role = chunk(R"({"role":"assistant","content":""})");
    // The empty delta still counts as a piece, so cases using this chunk expect an empty text
    // event where it stands.
    const QByteArray stop = chunk("{}", R"("stop")");
    return {
        {"full stream with usage and done",
         role + chunk(R"({"content":"Say \"hi\"\\"})") + chunk(R"({"content":"\n\ud83d\ude00 caf\u00e9 ü"})") + stop +
             kUsageChunk + kDone,
         {text(""), text("Say \"hi\"\\"), text("\n\xF0\x9F\x98\x80 caf\xC3\xA9 \xC3\xBC"), text(""), usage(12, 5),
          Event::endOfReply()}},
        {"raw multi-byte characters survive any split",
         chunk("{\"content\":\"\xE2\x82\xAC \xF0\x9F\x98\x80\xE4\xB8\xAD\"}") + kDone,
         {text("\xE2\x82\xAC \xF0\x9F\x98\x80\xE4\xB8\xAD"), Event::endOfReply()}},
        {"comment lines and CRLF line ends are framing only",
         ": OPENROUTER PROCESSING\r\n\r\n" + chunk(R"({"content":"Hi"})").replace("\n", "\r\n") +
             ": OPENROUTER PROCESSING\n\n" + QByteArray(kDone).replace("\n", "\r\n"),
         {text("Hi"), Event::endOfReply()}},
        {"missing or null content is an empty piece",
         chunk(R"({"role":"assistant"})") + chunk(R"({"content":null,"tool_calls":[]})") + kDone,
         {text(""), text(""), Event::endOfReply()}},
        {"usage on the finish chunk is taken too",
         chunk(R"({"content":"A"})") +
             data(R"({"choices":[{"index":0,"delta":{},"finish_reason":"length"}],"usage":{"prompt_tokens":3}})") +
             kDone,
         {text("A"), text(""), usage(3, std::nullopt), Event::endOfReply()}},
        {"a chunk without choices or usage reports nothing",
         data(R"({"choices":[],"usage":null,"extra":1})") + kDone,
         {Event::endOfReply()}},
        {"in-stream error after text keeps the order",
         chunk(R"({"content":"Part"})") +
             data(R"({"error":{"message":"The server had an error","type":"server_error"}})"),
         {text("Part"), Event::streamError(QStringLiteral("The server had an error"))}},
        {"OpenRouter error with a numeric code",
         data(R"({"id":"gen-1","error":{"code":502,"message":"Provider returned error"}})"),
         {Event::streamError(QStringLiteral("Provider returned error"))}},
        {"unparsable data is a malformed reply",
         chunk(R"({"content":"ok"})") + data("{\"choices\":[") + kDone,
         {text("ok"), Event::streamError(QStringLiteral("Malformed reply from the server.")), Event::endOfReply()}},
        {"nothing after [DONE] counts",
         chunk(R"({"content":"A"})") + kDone + chunk(R"({"content":"late"})"),
         {text("A"), Event::endOfReply()}},
        {"finish_reason then a clean close is complete without [DONE]",
         chunk(R"({"content":"A"})") + stop + kUsageChunk,
         {text("A"), text(""), usage(12, 5), Event::endOfReply()}},
        {"a close without finish_reason or [DONE] is truncated",
         role + chunk(R"({"content":"A"})"),
         {text(""), text("A")}},
        {"a close inside an event is truncated even after finish_reason",
         chunk(R"({"content":"A"})") + stop + "data: {\"cho",
         {text("A"), text("")}},
        {"an event missing its blank line is truncated",
         chunk(R"({"content":"A"})") + stop + kUsageChunk.chopped(1),
         {text("A"), text("")}},
        {"[DONE] without its blank line is not the end", chunk(R"({"content":"A"})") + "data: [DONE]\n", {text("A")}},
    };
}

QList<Event> runWhole(const QByteArray& input) {
    OpenAiStreamParser parser;
    QList<Event> events = parser.feed(input);
    events += parser.finish();
    return events;
}

// Puts a feed boundary between any two neighbouring bytes, so line ends, JSON escapes and
// multi-byte characters all have to be reassembled from the parser's own state.
QList<Event> runByteByByte(const QByteArray& input) {
    OpenAiStreamParser parser;
    QList<Event> events;
    for (qsizetype i = 0; i < input.size(); ++i)
        events += parser.feed(QByteArrayView(input).sliced(i, 1));
    events += parser.finish();
    return events;
}

// The position must lie between 0 and input.size(), as first() and sliced() require; both parts go
// to the same parser, which carries the unfinished event across.
QList<Event> runSplitAt(const QByteArray& input, qsizetype at) {
    OpenAiStreamParser parser;
    QList<Event> events = parser.feed(QByteArrayView(input).first(at));
    events += parser.feed(QByteArrayView(input).sliced(at));
    events += parser.finish();
    return events;
}

TEST(OpenAiStreamParserTest, EventsDoNotDependOnHowBytesArrive) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runWhole(c.input), c.expected);
        EXPECT_EQ(runByteByByte(c.input), c.expected);
        // Runs from 1 to size - 1 so that neither part is empty; the uncut input is already
        // covered by runWhole.
        for (qsizetype at = 1; at < c.input.size(); ++at) {
            const QList<Event> events = runSplitAt(c.input, at);
            // ASSERT leaves the test at the first bad split, since one defect would otherwise be
            // reported for a long row of positions.
            ASSERT_EQ(events, c.expected) << "split at byte " << at;
        }
    }
}

TEST(OpenAiStreamParserTest, EndComesOnlyOnceAndFinishAddsNothingAfterDone) {
    OpenAiStreamParser parser;
    // Text and finish reason share one chunk here, so one text piece is expected, and the second
    // [DONE] must not produce another end event.
    const QList<Event> events = parser.feed(chunk(R"({"content":"A"})", R"("stop")") + kDone + kDone);
    EXPECT_EQ(events, (QList<Event>{text("A"), Event::endOfReply()}));
    EXPECT_TRUE(parser.finish().isEmpty());
}

} // namespace
