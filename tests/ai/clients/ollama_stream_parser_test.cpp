/*
 * Checks that OllamaStreamParser turns the bytes of a reply into the same events however those
 * bytes are cut. A table pairs each input with its expected events, and three runners push the
 * input through a fresh parser whole, byte by byte or in two parts. A runner joins the events from
 * feed with those from finish, which must come last because it handles a final line that has no
 * newline.
 */
#include "ai/clients/ollama_stream_parser.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Event = ChatStreamEvent;

// The content is a whole JSON value with its own quotes, as in R"("A")".
QByteArray line(const QByteArray& content) {
    return R"({"model":"llama3.2","created_at":"2026-12-15T10:00:00Z","message":{"role":"assistant","content":)" +
           content + R"(},"done":false})" + "\n";
}

// The counts are a fragment that starts with a comma, or nothing. No newline is added, so a case
// can leave the last line open.
QByteArray doneLine(const QByteArray& counts) {
    return R"({"model":"llama3.2","created_at":"2026-12-15T10:00:01Z","message":{"role":"assistant","content":""},)"
           R"("done":true,"done_reason":"stop","total_duration":5000000,"load_duration":100)" +
           counts + "}";
}

const QByteArray kCounts = R"(,"prompt_eval_count":26,"prompt_eval_duration":100,"eval_count":7,"eval_duration":200)";

Event text(const char* utf8) {
    return Event::textPiece(QString::fromUtf8(utf8));
}
Event usage(std::optional<qint64> in, std::optional<qint64> out) {
    return Event::usageReport(TokenUsage{in, out});
}

struct Case {
    const char* name;
    QByteArray input;
    QList<Event> expected;
};

// The done line gives its text piece first, even an empty one, then a usage report if it holds a
// count, then the end of the reply. A bad line closed by a newline is an error, while an
// unfinished rest is dropped without an event: chopped(9) removes ion":200} and leaves only the
// text "A".
QList<Case> cases() {
    return {
        {"text lines then the done line with counts",
         line(R"("Say \"hi\"\\\n")") + line("\"\xF0\x9F\x98\x80 \xE2\x82\xAC\"") + doneLine(kCounts) + "\n",
         {text("Say \"hi\"\\\n"), text("\xF0\x9F\x98\x80 \xE2\x82\xAC"), text(""), usage(26, 7), Event::endOfReply()}},
        {"a done line without its newline still ends the reply",
         line(R"("A")") + doneLine(kCounts),
         {text("A"), text(""), usage(26, 7), Event::endOfReply()}},
        {"counts are optional",
         line(R"("A")") + doneLine(R"(,"eval_count":3)") + "\n",
         {text("A"), text(""), usage(std::nullopt, 3), Event::endOfReply()}},
        {"no counts at all: no usage report", doneLine("") + "\n", {text(""), Event::endOfReply()}},
        {"CRLF line ends and blank lines",
         "\r\n" + line(R"("A")").replace("\n", "\r\n") + "\n" + doneLine("") + "\r\n",
         {text("A"), text(""), Event::endOfReply()}},
        {"error line after text",
         line(R"("Part")") + R"({"error":"model runner has unexpectedly stopped"})" + "\n",
         {text("Part"), Event::streamError(QStringLiteral("model runner has unexpectedly stopped"))}},
        {"unparsable line is a malformed reply",
         line(R"("A")") + "{\"message\":\n",
         {text("A"), Event::streamError(QStringLiteral("Malformed reply from the server."))}},
        {"lines after the done line do not count",
         doneLine("") + "\n" + line(R"("late")"),
         {text(""), Event::endOfReply()}},
        {"no done line: truncated", line(R"("A")") + line(R"("B")"), {text("A"), text("B")}},
        {"cut inside the done line: truncated, not malformed",
         line(R"("A")") + doneLine(kCounts).chopped(9),
         {text("A")}},
        {"done false is not the end",
         line(R"("A")") + R"({"message":{"content":""},"done":false})",
         {text("A"), text("")}},
    };
}

QList<Event> runWhole(const QByteArray& input) {
    OllamaStreamParser parser;
    QList<Event> events = parser.feed(input);
    events += parser.finish();
    return events;
}

// Single bytes split each multi-byte character, each escape and each CRLF pair in the input.
QList<Event> runByteByByte(const QByteArray& input) {
    OllamaStreamParser parser;
    QList<Event> events;
    for (qsizetype i = 0; i < input.size(); ++i)
        events += parser.feed(QByteArrayView(input).sliced(i, 1));
    events += parser.finish();
    return events;
}

QList<Event> runSplitAt(const QByteArray& input, qsizetype at) {
    OllamaStreamParser parser;
    QList<Event> events = parser.feed(QByteArrayView(input).first(at));
    events += parser.feed(QByteArrayView(input).sliced(at));
    events += parser.finish();
    return events;
}

TEST(OllamaStreamParserTest, EventsDoNotDependOnHowBytesArrive) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runWhole(c.input), c.expected);
        EXPECT_EQ(runByteByByte(c.input), c.expected);
        // Running from 1 to size - 1 keeps both parts non-empty.
        for (qsizetype at = 1; at < c.input.size(); ++at) {
            const QList<Event> events = runSplitAt(c.input, at);
            // Fatal on purpose of brevity: the first bad split ends the whole test instead of
            // printing one failure per byte position.
            ASSERT_EQ(events, c.expected) << "split at byte " << at;
        }
    }
}

} // namespace
