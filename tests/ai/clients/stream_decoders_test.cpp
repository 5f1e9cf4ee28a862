/*
 * Exercises two incremental decoders, one for server-sent events and one for newline-delimited
 * JSON, on whole inputs and on the same inputs cut at arbitrary bytes. The runners feed the pieces
 * in order, collect what feed() returns and then call finish(), whose result tells how the stream
 * ended: a flag for SseDecoder, the leftover text for NdjsonDecoder. Table cases show that the
 * output does not depend on the cuts; the other tests cover when events are released, the reset
 * done by finish() and inputs of about a megabyte.
 */
#include "ai/clients/stream_decoders.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output for Qt strings and events.
void PrintTo(const SseEvent& e, std::ostream* os) {
    *os << "{event=\"" << e.event.toStdString() << "\" data=\"" << e.data.toStdString() << "\" id=\""
        << e.id.toStdString() << "\"}";
}

namespace {

// Holds the events in arrival order and the result of finish(), which is false when the input
// stopped inside a line or before the blank line closing an event.
struct SseRun {
    QList<SseEvent> events;
    bool clean = false;
};

// Feeds `input` in pieces of the given sizes (the rest as a final piece), then finishes.
SseRun runSse(const QByteArray& input, const QList<qsizetype>& pieces) {
    SseDecoder decoder;
    SseRun run;
    qsizetype pos = 0;
    // Sizes are lengths, not offsets, and their sum must not exceed the input size, because
    // sliced() requires its range to lie inside the view.
    for (qsizetype n : pieces) {
        run.events += decoder.feed(QByteArrayView(input).sliced(pos, n));
        pos += n;
    }
    // Made even when nothing is left, so a split at input.size() also checks that an empty feed
    // changes nothing.
    run.events += decoder.feed(QByteArrayView(input).sliced(pos));
    run.clean = decoder.finish();
    return run;
}

// The chunk size must be positive or the loop would not advance. qMin trims the last piece: 10
// bytes in chunks of 4 are fed as 4, 4 and 2.
SseRun runSseInChunks(const QByteArray& input, qsizetype chunk) {
    SseDecoder decoder;
    SseRun run;
    for (qsizetype pos = 0; pos < input.size(); pos += chunk)
        run.events += decoder.feed(QByteArrayView(input).sliced(pos, qMin(chunk, input.size() - pos)));
    run.clean = decoder.finish();
    return run;
}

// The expected events list name, data and id in that order; clean is the value finish() has to
// return.
struct SseCase {
    const char* name;
    QByteArray input;
    QList<SseEvent> expected;
    bool clean;
};

// Inputs are raw bytes, expected values decoded text. In "data: a\r\n\ndata: b\n\r\n" the CRLF
// ends the first line and the lone LF is the blank line, giving a and b as separate events. A
// trailing comment line leaves the stream clean, but a trailing event name without its blank line
// does not.
QList<SseCase> sseCases() {
    const QString emoji = QString::fromUtf8("h\xC3\xA9llo \xF0\x9F\x98\x80 \xE2\x82\xAC");
    return {
        {"openai chunks and done",
         "data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\ndata: [DONE]\n\n",
         {{"", "{\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}", ""}, {"", "[DONE]", ""}},
         true},
        {"anthropic named events",
         "event: message_start\ndata: {\"type\":\"message_start\"}\n\n"
         "event: ping\ndata: {\"type\": \"ping\"}\n\n"
         "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n",
         {{"message_start", "{\"type\":\"message_start\"}", ""},
          {"ping", "{\"type\": \"ping\"}", ""},
          {"message_stop", "{\"type\":\"message_stop\"}", ""}},
         true},
        {"gemini crlf with multi-byte text",
         "data: {\"t\":\"h\xC3\xA9llo \xF0\x9F\x98\x80 \xE2\x82\xAC\"}\r\n\r\n"
         "data: {\"t\":\"\xF0\x9F\x98\x80\"}\r\n\r\n",
         {{"", "{\"t\":\"" + emoji + "\"}", ""}, {"", QString::fromUtf8("{\"t\":\"\xF0\x9F\x98\x80\"}"), ""}},
         true},
        {"bare cr line ends", "data: a\rdata: b\r\revent: x\rdata: c\r\r", {{"", "a\nb", ""}, {"x", "c", ""}}, true},
        {"crlf multi-line event", "event: e\r\ndata: a\r\ndata: b\r\n\r\n", {{"e", "a\nb", ""}}, true},
        {"mixed line ends", "data: a\r\n\ndata: b\n\r\n", {{"", "a", ""}, {"", "b", ""}}, true},
        {"multi-line data joined with newline",
         "data: one\ndata: two\ndata:\ndata:three\n\n",
         {{"", "one\ntwo\n\nthree", ""}},
         true},
        {"only one space after the colon is dropped",
         "event:ping\ndata:  two spaces \n\n",
         {{"ping", " two spaces ", ""}},
         true},
        {"data line without colon gives empty data", "data\n\n", {{"", "", ""}}, true},
        {"comments are ignored",
         ": OPENROUTER PROCESSING\n\ndata: x\n: in the middle\ndata: y\n\n:tail\n",
         {{"", "x\ny", ""}},
         true},
        {"event without data is not reported", "event: ping\n\ndata: z\n\n", {{"", "z", ""}}, true},
        {"id persists and retry is ignored",
         "id: 7\nretry: 100\ndata: a\n\ndata: b\n\nid\ndata: c\n\n",
         {{"", "a", "7"}, {"", "b", "7"}, {"", "c", ""}},
         true},
        {"leading byte-order mark is skipped",
         "\xEF\xBB\xBF"
         "data: a\n\n",
         {{"", "a", ""}},
         true},
        {"colon inside value is kept", "data: {\"a\":\"b:c\"}\n\n", {{"", "{\"a\":\"b:c\"}", ""}}, true},
        {"empty stream", "", {}, true},
        {"blank lines only", "\n\r\n\r", {}, true},
        {"truncated mid-line", "data: {\"a\":1}\n\ndata: {\"b\"", {{"", "{\"a\":1}", ""}}, false},
        {"truncated before the closing blank line", "data: {\"a\":1}\n\ndata: x\n", {{"", "{\"a\":1}", ""}}, false},
        {"truncated after an event name", "event: message_delta\n", {}, false},
        {"truncated inside a multi-byte character", "data: \xF0\x9F", {}, false},
    };
}

TEST(SseDecoderTest, SameEventsForEveryFragmentation) {
    for (const SseCase& c : sseCases()) {
        SCOPED_TRACE(c.name);
        const SseRun whole = runSse(c.input, {});
        EXPECT_EQ(whole.events, c.expected);
        EXPECT_EQ(whole.clean, c.clean);

        // Both ends are included, which makes the first or the last piece empty; the positions
        // between them also fall inside CRLF pairs and multi-byte characters.
        for (qsizetype split = 0; split <= c.input.size(); ++split) {
            SCOPED_TRACE(testing::Message() << "split at " << split);
            const SseRun run = runSse(c.input, {split});
            EXPECT_EQ(run.events, c.expected);
            EXPECT_EQ(run.clean, c.clean);
        }

        const SseRun bytewise = runSseInChunks(c.input, 1);
        EXPECT_EQ(bytewise.events, c.expected);
        EXPECT_EQ(bytewise.clean, c.clean);
    }
}

TEST(SseDecoderTest, CrlfSplitBetweenReadsIsOneLineEnd) {
    SseDecoder decoder;
    // The CR already ends the line, but a following LF may still belong to it, so the decoder has
    // to remember the CR until the next feed.
    EXPECT_TRUE(decoder.feed("data: a\r").isEmpty());
    // The '\n' completing the CRLF must not be taken for the blank line.
    EXPECT_TRUE(decoder.feed("\n").isEmpty());
    EXPECT_TRUE(decoder.feed("data: b\r").isEmpty());
    // The LF completes the line end of "data: b"; the CR after it is the blank line and must
    // release the event at once, without waiting for a possible LF.
    const QList<SseEvent> events = decoder.feed("\n\r");
    // ASSERT rather than EXPECT, as events[0] below would be out of range on an empty list.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].data, "a\nb");
    EXPECT_TRUE(decoder.feed("\n").isEmpty());
    // The LF just fed belongs to the CR before it, so no line or event is pending and the stream
    // ends cleanly.
    EXPECT_TRUE(decoder.finish());
}

TEST(SseDecoderTest, EventsArriveAsSoonAsTheyAreComplete) {
    SseDecoder decoder;
    EXPECT_TRUE(decoder.feed("data: first\n").isEmpty());
    // The leading newline is the blank line that completes the first event; "data: sec" after it
    // stays buffered until the next feed supplies the rest of the line.
    const QList<SseEvent> first = decoder.feed("\ndata: sec");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].data, "first");
    EXPECT_TRUE(decoder.feed("ond\n").isEmpty());
    const QList<SseEvent> second = decoder.feed("\n");
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].data, "second");
}

TEST(SseDecoderTest, FinishResetsForANewStream) {
    SseDecoder decoder;
    // Leaves state of three kinds behind: an id, an event name and a line without its end.
    decoder.feed("id: 3\nevent: e\ndata: partial");
    EXPECT_FALSE(decoder.finish());

    const QList<SseEvent> events = decoder.feed("data: fresh\n\n");
    ASSERT_EQ(events.size(), 1);
    // An id normally carries over to later events of the same stream, so this comparison shows
    // that finish() dropped the 3 along with the name and the partial line.
    EXPECT_EQ(events[0], (SseEvent{"", "fresh", ""}));
    EXPECT_TRUE(decoder.finish());
}

TEST(SseDecoderTest, MegabyteStreamInSmallAndLargePieces) {
    QByteArray input;
    QList<SseEvent> expected;
    // The counter goes into the text, which makes each event distinct, so a lost, repeated or
    // reordered one shows up in the comparison.
    for (int i = 0; input.size() < 1024 * 1024; ++i) {
        const QByteArray text = "chunk " + QByteArray::number(i) + " \xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC";
        // The line end cycles with period 3 and the comment line with period 5, so 15 rounds cover
        // each pairing; round 5, for example, puts a comment before an event that uses bare CRs.
        const QByteArray eol = (i % 3 == 0) ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
        if (i % 5 == 0)
            input += ": keep-alive" + eol;
        input += "event: delta" + eol + "data: " + text + eol + "data: more" + eol + eol;
        // The two data lines are joined with LF whichever line end the input used.
        expected.append({"delta", QString::fromUtf8(text) + "\nmore", ""});
    }

    for (qsizetype chunk : {qsizetype(1), qsizetype(4096)}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        const SseRun run = runSseInChunks(input, chunk);
        // Checking the count first stops the test before two very long lists of unequal length are
        // compared and printed.
        ASSERT_EQ(run.events.size(), expected.size());
        EXPECT_EQ(run.events, expected);
        EXPECT_TRUE(run.clean);
    }
}

// No line end arrives until the payload is complete, so the decoder must buffer about a million
// one-byte feeds. Searching the whole buffer again on each feed would make the time grow with the
// square of the size.
TEST(SseDecoderTest, MegabyteSingleEventFedByteByByte) {
    // Grows by 9 bytes a round and stops at 1048581, the first multiple of 9 not below 1048576. It
    // ends in a space, which must survive in the data.
    QByteArray payload;
    while (payload.size() < 1024 * 1024)
        payload += "\xF0\x9F\x98\x80 abc ";
    const SseRun run = runSseInChunks("data: " + payload + "\r\n\r\n", 1);
    ASSERT_EQ(run.events.size(), 1);
    EXPECT_EQ(run.events[0].data, QString::fromUtf8(payload));
    EXPECT_TRUE(run.clean);
}

// ---------------------------------------------------------------------------

struct NdjsonRun {
    QList<QString> lines;
    std::optional<QString> tail;
};

// Cuts are ascending offsets into the input, unlike the lengths runSse takes. Cuts 3 and 5 feed
// bytes 0 to 2, then 3 and 4, then the rest.
NdjsonRun runNdjson(const QByteArray& input, const QList<qsizetype>& cuts) {
    NdjsonDecoder decoder;
    NdjsonRun run;
    qsizetype pos = 0;
    for (qsizetype cut : cuts) {
        run.lines += decoder.feed(QByteArrayView(input).sliced(pos, cut - pos));
        pos = cut;
    }
    run.lines += decoder.feed(QByteArrayView(input).sliced(pos));
    run.tail = decoder.finish();
    return run;
}

struct NdjsonCase {
    const char* name;
    QByteArray input;
    QList<QString> lines;
    std::optional<QString> tail;
};

TEST(NdjsonDecoderTest, SameLinesForEveryFragmentation) {
    // Whitespace-only lines and tails are dropped, and the CR of a CRLF is not part of the line.
    // An unfinished last line comes back as the tail, whether or not it is complete JSON; a
    // character cut in half there must decode as QString::fromUtf8 decodes it.
    const QList<NdjsonCase> cases = {
        {"ollama reply",
         "{\"message\":{\"content\":\"H\xC3\xA9\"},\"done\":false}\n"
         "{\"message\":{\"content\":\"\xF0\x9F\x98\x80\"},\"done\":false}\n"
         "{\"message\":{\"content\":\"\"},\"done\":true,\"eval_count\":2}\n",
         {QString::fromUtf8("{\"message\":{\"content\":\"H\xC3\xA9\"},\"done\":false}"),
          QString::fromUtf8("{\"message\":{\"content\":\"\xF0\x9F\x98\x80\"},\"done\":false}"),
          "{\"message\":{\"content\":\"\"},\"done\":true,\"eval_count\":2}"},
         std::nullopt},
        {"blank lines and crlf", "\n{\"a\":1}\r\n\r\n  \n{\"b\":2}\n\n", {"{\"a\":1}", "{\"b\":2}"}, std::nullopt},
        {"last line without newline", "{\"a\":1}\n{\"done\":true}", {"{\"a\":1}"}, "{\"done\":true}"},
        {"truncated line",
         "{\"a\":1}\n{\"message\":{\"content\":\"\xE2\x82",
         {"{\"a\":1}"},
         QString::fromUtf8("{\"message\":{\"content\":\"\xE2\x82")},
        {"blank tail is not a leftover", "{\"a\":1}\n  \r", {"{\"a\":1}"}, std::nullopt},
        {"empty stream", "", {}, std::nullopt},
    };

    for (const NdjsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (qsizetype split = 0; split <= c.input.size(); ++split) {
            SCOPED_TRACE(testing::Message() << "split at " << split);
            const NdjsonRun run = runNdjson(c.input, {split});
            EXPECT_EQ(run.lines, c.lines);
            EXPECT_EQ(run.tail, c.tail);
        }
        // Starts at 1 because the final feed in runNdjson supplies the last byte: 4 bytes give
        // cuts 1, 2 and 3. For empty input the list stays empty and a single empty feed is made.
        QList<qsizetype> everyByte;
        for (qsizetype i = 1; i < c.input.size(); ++i)
            everyByte.append(i);
        const NdjsonRun bytewise = runNdjson(c.input, everyByte);
        EXPECT_EQ(bytewise.lines, c.lines);
        EXPECT_EQ(bytewise.tail, c.tail);
    }
}

TEST(NdjsonDecoderTest, MegabyteStreamInSmallAndLargePieces) {
    QByteArray input;
    QList<QString> expected;
    for (int i = 0; input.size() < 1024 * 1024; ++i) {
        const QByteArray line =
            "{\"message\":{\"content\":\"" + QByteArray::number(i) + " \xF0\x9F\x98\x80\xC3\xA9\"},\"done\":false}";
        input += line + "\n";
        expected.append(QString::fromUtf8(line));
    }

    for (qsizetype chunk : {qsizetype(1), qsizetype(4096)}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        // Built anew for each chunk size, so nothing left by one pass can affect the next.
        NdjsonDecoder decoder;
        QList<QString> lines;
        for (qsizetype pos = 0; pos < input.size(); pos += chunk)
            lines += decoder.feed(QByteArrayView(input).sliced(pos, qMin(chunk, input.size() - pos)));
        ASSERT_EQ(lines.size(), expected.size());
        EXPECT_EQ(lines, expected);
        // The input ends with a newline, so nothing may be left over.
        EXPECT_EQ(decoder.finish(), std::nullopt);
    }
}

TEST(NdjsonDecoderTest, FinishResetsForANewStream) {
    NdjsonDecoder decoder;
    decoder.feed("{\"partial\":");
    // finish() hands over the partial text and also clears it; otherwise the next line would come
    // back with this fragment in front.
    EXPECT_EQ(decoder.finish(), QString("{\"partial\":"));
    EXPECT_EQ(decoder.feed("{\"x\":1}\n"), QList<QString>{"{\"x\":1}"});
    EXPECT_EQ(decoder.finish(), std::nullopt);
}

} // namespace
