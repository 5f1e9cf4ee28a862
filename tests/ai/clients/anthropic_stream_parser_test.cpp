/*
 * Checks the exact chat events that AnthropicStreamParser produces from a stream of server-sent
 * events. Small helpers build the stream text, cases() pairs whole streams with the events
 * expected, and run() cuts a stream into pieces, feeds them to a fresh parser and then calls
 * finish(). The table test repeats each stream with several piece sizes, because network reads can
 * split it anywhere. Two further tests cut an emoji at chosen bytes and push a token sum past 64
 * bits.
 */
#include "ai/clients/anthropic_stream_parser.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

using Event = ChatStreamEvent;

// The blank line at the end closes the event, so a stream built from these calls holds only
// complete, named events. Cases about nameless or unfinished events write the raw bytes
// themselves.
QByteArray sse(const char* name, const QByteArray& data) {
    return QByteArray("event: ") + name + "\ndata: " + data + "\n\n";
}

Event usage(std::optional<qint64> prompt, std::optional<qint64> response) {
    return Event::usageReport(TokenUsage{prompt, response});
}

// Feeds the stream in pieces of `chunk` bytes (0: all at once) and finishes it.
QList<Event> run(const QByteArray& input, qsizetype chunk) {
    AnthropicStreamParser parser;
    QList<Event> events;
    // The step must be above zero or the loop would not advance. An empty input skips the loop, so
    // the parser then sees only finish().
    if (chunk <= 0)
        chunk = qMax<qsizetype>(1, input.size());
    // sliced() needs a range inside the input, so the last piece shrinks to what is left: 10 bytes
    // in pieces of 7 give 7 and 3.
    for (qsizetype pos = 0; pos < input.size(); pos += chunk)
        events += parser.feed(QByteArrayView(input).sliced(pos, qMin(chunk, input.size() - pos)));
    events += parser.finish();
    return events;
}

// Carries 12 input tokens and 1 output token. Cases that begin with it expect usage(12, nullopt),
// so this early output count must not be passed on.
const QByteArray kStart =
    sse("message_start", R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant",)"
                         R"("model":"claude-sonnet-4-5","content":[],"stop_reason":null,)"
                         R"("usage":{"input_tokens":12,"output_tokens":1}}})");
const QByteArray kBlockStart =
    sse("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
const QByteArray kPing = sse("ping", R"({"type": "ping"})");
const QByteArray kBlockStop = sse("content_block_stop", R"({"type":"content_block_stop","index":0})");
const QByteArray kStop = sse("message_stop", R"({"type":"message_stop"})");

// jsonText is inserted as it is, so callers pass a complete JSON string with its quotes and
// escapes.
QByteArray textDelta(const QByteArray& jsonText) {
    return sse("content_block_delta",
               R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":)" + jsonText + "}}");
}

// usageJson is a whole JSON object; the brace added after it closes the outer message.
QByteArray messageDelta(const QByteArray& usageJson) {
    return sse("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},)"
                                R"("usage":)" +
                                    usageJson + "}");
}

struct Case {
    const char* name;
    QByteArray input;
    // Compared as a whole list, so a missing, extra or reordered event fails the case.
    QList<Event> expected;
};

QList<Case> cases() {
    // The input spells this text in mixed form: the o-umlaut, quotes and backslash as JSON
    // escapes, the emoji and euro sign as raw UTF-8 bytes. Both forms must decode to this one
    // string.
    const QString tricky = QString::fromUtf8("lo \"w\xC3\xB6rld\" \\ \xF0\x9F\x98\x80\n\xE2\x82\xAC");
    // In the cache case message_start gives 3 + 100 + 50 = 153 prompt tokens. The later
    // message_delta replaces input with 4 and cache reads with 60 but omits cache creation, so 100
    // stays and the total is 4 + 100 + 60 = 164. Output counts are replaced as well, not added up.
    // A stream that stops before a complete message_stop expects neither an end nor an error from
    // the parser.
    return {
        {"complete reply: placeholder output count never used",
         kStart + kBlockStart + kPing + textDelta(R"("Hel")") +
             textDelta(R"("lo \"w\u00f6rld\" \\ )"
                       "\xF0\x9F\x98\x80"
                       R"(\n)"
                       "\xE2\x82\xAC"
                       R"(")") +
             kBlockStop + messageDelta(R"({"output_tokens":5})") + kStop,
         {usage(12, std::nullopt), Event::textPiece("Hel"), Event::textPiece(tricky), usage(12, 5),
          Event::endOfReply()}},
        {"cache tokens count as prompt tokens and message_delta counts replace earlier ones",
         sse("message_start",
             R"({"type":"message_start","message":{"usage":{"input_tokens":3,)"
             R"("cache_creation_input_tokens":100,"cache_read_input_tokens":50,"output_tokens":1}}})") +
             textDelta(R"("x")") +
             messageDelta(R"({"output_tokens":9,"input_tokens":4,"cache_read_input_tokens":60})") + kStop,
         {usage(153, std::nullopt), Event::textPiece("x"), usage(164, 9), Event::endOfReply()}},
        {"null cache counts are ignored",
         sse("message_start",
             R"({"type":"message_start","message":{"usage":{"input_tokens":7,)"
             R"("cache_creation_input_tokens":null,"cache_read_input_tokens":null,"output_tokens":2}}})") +
             messageDelta(R"({"output_tokens":3})") + kStop,
         {usage(7, std::nullopt), usage(7, 3), Event::endOfReply()}},
        {"later message_delta output count replaces the earlier one",
         kStart + messageDelta(R"({"output_tokens":2})") + messageDelta(R"({"output_tokens":6})") + kStop,
         {usage(12, std::nullopt), usage(12, 2), usage(12, 6), Event::endOfReply()}},
        {"thinking, signature and tool deltas are not reply text",
         kStart +
             sse("content_block_delta",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"hmm"}})") +
             sse("content_block_delta",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"abc"}})") +
             sse("content_block_delta",
                 R"({"type":"content_block_delta","index":2,"delta":{"type":"input_json_delta","partial_json":"{\"a\""}})") +
             sse("content_block_delta",
                 R"({"type":"content_block_delta","index":1,"delta":{"type":"citations_delta","citation":{}}})") +
             textDelta(R"("answer")") + kStop,
         {usage(12, std::nullopt), Event::textPiece("answer"), Event::endOfReply()}},
        {"data without an event name is dropped",
         kStart + "data: " + R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"evil"}})" +
             "\n\n" + "data: {\"type\":\"message_stop\"}\n\n" + textDelta(R"("ok")") + kStop,
         {usage(12, std::nullopt), Event::textPiece("ok"), Event::endOfReply()}},
        {"crlf line ends, comments and unknown events",
         QByteArray(": keep-alive\r\n\r\n") + "event: content_block_delta\r\ndata: " +
             R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"}})" + "\r\n\r\n" +
             "event: future_event\r\ndata: {\"type\":\"future_event\",\"x\":1}\r\n\r\n" +
             "event: message_stop\r\ndata: {\"type\":\"message_stop\"}\r\n\r\n",
         {Event::textPiece("a"), Event::endOfReply()}},
        {"error event after some text",
         kStart + textDelta(R"("partial")") +
             sse("error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"),
         {usage(12, std::nullopt), Event::textPiece("partial"), Event::streamError("Overloaded")}},
        {"error event without a message falls back to its type",
         sse("error", R"({"type":"error","error":{"type":"api_error"}})"),
         {Event::streamError("api_error")}},
        {"malformed json",
         kStart + sse("content_block_delta", R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"x)"),
         {usage(12, std::nullopt), Event::streamError("Malformed reply from the server.")}},
        {"cut off before message_stop: no end",
         kStart + textDelta(R"("Hi")") + messageDelta(R"({"output_tokens":1})"),
         {usage(12, std::nullopt), Event::textPiece("Hi"), usage(12, 1)}},
        {"message_stop without its closing blank line does not end the reply",
         kStart + textDelta(R"("Hi")") + "event: message_stop\ndata: {\"type\":\"message_stop\"}\n",
         {usage(12, std::nullopt), Event::textPiece("Hi")}},
    };
}

TEST(AnthropicStreamParserTest, EventsDoNotDependOnHowBytesArrive) {
    for (const Case& c : cases()) {
        // Size 1 puts a cut at every possible place, and a piece of 2 can never hold a 3- or
        // 4-byte character whole.
        for (qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(7)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(chunk));
            EXPECT_EQ(run(c.input, chunk), c.expected);
        }
    }
}

TEST(AnthropicStreamParserTest, UtfEightCharacterSplitAcrossFeeds) {
    // The 4-byte emoji is cut after its first and third byte.
    const QByteArray input = textDelta("\"a\xF0\x9F\x98\x80z\"") + kStop;
    const qsizetype emoji = input.indexOf("\xF0");
    AnthropicStreamParser parser;
    QList<Event> events = parser.feed(QByteArrayView(input).first(emoji + 1));
    events += parser.feed(QByteArrayView(input).sliced(emoji + 1, 2));
    events += parser.feed(QByteArrayView(input).sliced(emoji + 3));
    events += parser.finish();
    // One text piece, not several: text comes out only when its event is complete, so no half
    // character is decoded on its own.
    const QList<Event> expected = {Event::textPiece(QString::fromUtf8("a\xF0\x9F\x98\x80z")), Event::endOfReply()};
    EXPECT_EQ(events, expected);
}

TEST(AnthropicStreamParserTest, SummedPromptCountsAreHeldAtTheLargestSixtyFourBitValue) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // The input count alone is already 2^63 - 1, so adding 5 would overflow a signed 64-bit
    // integer, and the cache creation count, 2^64, does not even fit an unsigned one. The sum must
    // stop at the maximum instead of wrapping round or being dropped.
    const QByteArray input = messageDelta(R"({"input_tokens":9223372036854775807,"cache_read_input_tokens":5,)"
                                          R"("cache_creation_input_tokens":18446744073709551616,"output_tokens":7})") +
                             kStop;
    const QList<Event> expected = {usage(kMax, 7), Event::endOfReply()};
    EXPECT_EQ(run(input, 0), expected);
}

} // namespace
