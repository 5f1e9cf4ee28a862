/*
 * Holds the streamed text transforms to the results of their whole-text functions. One side cuts
 * the input into blocks, passes them through Utf8Chunker, which hands on whole characters, and
 * feeds those to a StreamTransform writing into a sink; finish() then flushes the rest or returns
 * an error. The other side decodes the input at once and calls TransformExecutor::applyLocal.
 * Output and error must agree for each block size tried. The remaining tests pin which ids have a
 * streamed form, when bytes may be written, the output ceiling, and the chunker on its own.
 */
#include "transforms/streaming/stream_catalogue.h"
#include "transforms/streaming/utf8_chunker.h"
#include "transforms/streaming/utf8_text.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"

#include "support/printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the bytes and counts the calls, so a test can tell that nothing was written from a write
// of zero bytes.
class StringSink final : public ByteSink {
public:
    void write(std::string_view bytes) override {
        text.append(bytes);
        ++writes;
    }
    std::string text;
    int writes = 0;
};

// Both runs fill this record so they can be compared field by field. A failed whole run leaves
// `out` empty, so the streamed form must also have written nothing by the time it reports an
// error.
struct StreamOutcome {
    std::string out;
    std::optional<QString> error;
};

// Runs the streamed form over `input` cut into blocks of `block` bytes (0: one
// block), the way the command line reads it: through the chunker.
StreamOutcome runStreamed(const QString& id, const std::string& input, std::size_t block) {
    std::unique_ptr<StreamTransform> stream = makeStreamTransform(id);
    EXPECT_TRUE(stream) << id.toStdString();
    StringSink sink;
    Utf8Chunker chunker;
    // Five bytes in blocks of 2 are fed at offsets 0, 2 and 4, with substr shortening the last
    // block to one byte. Empty input skips the loop, so whatever it produces has to come from
    // finish().
    const std::size_t step = block == 0 ? std::max<std::size_t>(input.size(), 1) : block;
    for (std::size_t at = 0; at < input.size(); at += step) {
        const bool valid = chunker.feed(std::string_view(input).substr(at, step),
                                        [&](std::string_view text) { stream->feed(text, sink); });
        EXPECT_TRUE(valid);
    }
    // Holds only because the inputs are valid UTF-8; an input ending inside a character would fail
    // here before any comparison.
    EXPECT_TRUE(chunker.endsCleanly());
    StreamOutcome outcome;
    // finish() may still write held-back output, so the sink is copied only after it.
    if (const std::optional<std::string> error = stream->finish(sink))
        outcome.error = QString::fromStdString(*error);
    outcome.out = sink.text;
    return outcome;
}

// What the transform's own function gives, as the command line writes it.
StreamOutcome runWhole(const QString& id, const std::string& input) {
    const std::optional<TransformDefinition> definition = findTransform(TransformRegistry().all(), id);
    EXPECT_TRUE(definition) << id.toStdString();
    const LocalResult result = TransformExecutor::applyLocal(*definition, utf8_text::decoded(input));
    StreamOutcome outcome;
    if (result.failed) {
        outcome.error = result.text;
        return outcome;
    }
    utf8_text::appendEncoded(outcome.out, result.text);
    return outcome;
}

// Each id here needs both a registry entry and a streamed form, because the comparison looks it up
// in both places. A streamed transform left out of this list is not compared.
const char* const kStreamedIds[] = {
    "case.upper",
    "case.lower",
    "encoding.base64_encode",
    "encoding.base64_decode",
    "encoding.url_encode",
    "encoding.url_decode",
    "encoding.html_encode",
    "encoding.json_escape",
    "encoding.unicode_escape",
    "format.trim",
    "format.remove_extra_spaces",
    "format.normalize_line_endings",
    "format.add_line_numbers",
    "format.remove_line_numbers",
    "dev.count",
};

// Inputs chosen for the places where cutting could go wrong: characters of
// every UTF-8 length, CR LF pairs, runs of blanks, final sigma, Base64
// padding and white space, escapes cut in half, invalid encodings.
const char* const kInputs[] = {
    "",
    "a",
    "Hello, World!\n",
    "  padded line  \r\n\t tabbed\t\r\n\r\n  3) item\n12. twelve\n\n",
    "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 <a href=\"x\">Tom & Jerry's</a> \"q\" \\ / \x01\x1F",
    // Greek capitals: lower-casing turns a word-final sigma into the final form.
    "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3. \xCE\xA3\xCE\x91\xCE\xA3'\xCE\xA3 "
    "\xCE\x91\xCE\xA3:\xCE\x91 \xC3\x9F \xC4\xB0",
    "a   b \t\t c\r\r\n\rd\r",
    "aGVsbG8gd29ybGQ=",
    "  aMOpbGxv\n",
    "\xE2\x80\x83 8J+YgA== \xEF\xBB\xBF",
    "aGVsbG8",
    "aGVs bG8=",
    "aG==bG8=",
    "aGVsbG8=\nd29y",
    "-_-_",
    "/w==",
    "a%20b%26c%2Fd%E2%82%AC+%f0%9F%98%80",
    "100%",
    "%E2%82",
    "%C3%28",
    "caf\xC3\xA9%20au%20lait",
    "\xEF\xBB\xBF"
    "BOM first\nsecond",
    "\n\n\n\n\n\n\n\n\n\n",
};

// Builds a fixed text of just over 5000 bytes, far longer than the largest block of 64. As 7 and
// 10 share no factor, the index runs through all ten pieces (0, 7, 4, 1, 8, 5, 2, 9, 6, 3) before
// repeating, and a failure can be reproduced exactly.
std::string long_input() {
    std::string text;
    const char* const pieces[] = {"ab ",       "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE6\x97\xA5", " \t", "\r\n",
                                  "\xCE\xA3 ", "12. ",     "&<>\"'",           "\\u00e9"};
    for (int i = 0; text.size() < 5000; ++i)
        text += pieces[(i * 7) % 10];
    return text;
}

TEST(StreamTransformTest, EveryStreamedTransformWritesWhatItsFunctionReturns) {
    std::vector<std::string> inputs(std::begin(kInputs), std::end(kInputs));
    inputs.push_back(long_input());
    for (const char* id : kStreamedIds) {
        for (const std::string& input : inputs) {
            const StreamOutcome whole = runWhole(QString::fromLatin1(id), input);
            // 0 is the uncut run. Blocks of 1 to 3 bytes split multi-byte characters, CR LF pairs
            // and percent escapes. 5 is a multiple of neither 3 nor 4, so the cuts fall at
            // shifting places within Base64 groups.
            for (const std::size_t block :
                 {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), std::size_t(64)}) {
                SCOPED_TRACE(std::string(id) + " on \"" + input.substr(0, 60) + "\" in blocks of " +
                             std::to_string(block));
                const StreamOutcome streamed = runStreamed(QString::fromLatin1(id), input, block);
                EXPECT_EQ(streamed.error, whole.error);
                EXPECT_EQ(streamed.out, whole.out);
            }
        }
    }
}

// The factory answers null both for a transform that has to see the whole text, such as sorting
// lines, and for an id like "no.such". A caller cannot tell the two apart from the result.
TEST(StreamTransformTest, OnlyByteAndLineLevelTransformsStream) {
    for (const char* id : {"case.title", "case.sentence", "case.snake", "format.sort_lines", "format.dedupe_lines",
                           "format.reverse", "format.unwrap", "dev.json_format", "dev.csv_to_json",
                           "encoding.html_decode", "encoding.json_unescape", "translate.other", "no.such"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(makeStreamTransform(QString::fromLatin1(id)));
    }
}

TEST(StreamTransformTest, EncodersWriteAsTheyReadAndFailingTransformsWriteNothing) {
    // An encoder hands on output for every block, long before the end.
    const std::unique_ptr<StreamTransform> encoder = makeStreamTransform(u"encoding.base64_encode");
    StringSink sink;
    // Six bytes are two full groups of three, so all eight Base64 characters can go out at once.
    encoder->feed("abcdef", sink);
    EXPECT_EQ(sink.text, "YWJjZGVm");
    // A seventh byte starts a new group and is held back. finish() then pads it to "Zw==".
    encoder->feed("g", sink);
    EXPECT_EQ(sink.text, "YWJjZGVm");
    EXPECT_EQ(encoder->finish(sink), std::nullopt);
    EXPECT_EQ(sink.text, "YWJjZGVmZw==");

    // A decoder that finds a fault late has written nothing.
    struct Case {
        const char* id;
        std::vector<std::string> blocks;
        QString error;
    };
    // The faults are a character outside the alphabet in the last block, well-formed Base64 whose
    // byte FF is not valid UTF-8, and an escape cut short by the end of input. Each comes after
    // good blocks, which tempts a decoder to write too early.
    const Case cases[] = {
        {"encoding.base64_decode", {"aGVsbG8g", "d29ybGQ", "!"}, QStringLiteral("[Error: invalid Base64 input]")},
        {"encoding.base64_decode", {"aGVsbG8g", "/w=="}, QStringLiteral("[Error: invalid Base64 input]")},
        {"encoding.url_decode", {"hello%20", "world%2"}, QStringLiteral("[Error: invalid URL-encoded input]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::unique_ptr<StreamTransform> stream = makeStreamTransform(QString::fromLatin1(c.id));
        StringSink failing;
        for (const std::string& block : c.blocks)
            stream->feed(block, failing);
        // The fault reaches the caller through finish(), even where an earlier feed already
        // contained it.
        EXPECT_EQ(stream->finish(failing), c.error.toStdString());
        EXPECT_TRUE(failing.text.empty());
    }
}

TEST(StreamTransformTest, LineNumbersPastTheOutputLimitAreRefusedBeforeWriting) {
    // 48 Mi empty lines would need 8 digits each: 576 Mi characters, past the
    // 512 Mi ceiling. The numbered text is never built.
    const std::unique_ptr<StreamTransform> numbers = makeStreamTransform(u"format.add_line_numbers");
    StringSink sink;
    // One block of 1 Mi line feeds is reused 48 times, so the test itself holds only that one
    // block for 48 Mi lines.
    const std::string lineFeeds(std::size_t(1) << 20, '\n');
    for (int block = 0; block < 48; ++block)
        numbers->feed(lineFeeds, sink);
    EXPECT_EQ(numbers->finish(sink), "[Error: output too large]");
    // Counting calls is stricter than looking for empty text, as even an empty write would show.
    EXPECT_EQ(sink.writes, 0);
}

TEST(Utf8ChunkerTest, HandsOnWholeCharactersAndStopsAtTheFirstFault) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        bool valid;       // every feed accepted
        bool endsCleanly; // the last character was whole
        std::string seen; // what was handed on
    };
    // A rejected block hands on nothing, not even its good start: "ok\x80" leaves nothing seen,
    // while "good " from an earlier block stays. In the surrogate case x goes out and ED is held
    // until A0 shows the sequence to be invalid. A character cut off by the end of input passes
    // every feed and shows only in endsCleanly().
    const Case cases[] = {
        {"emoji cut after every byte", {"a\xF0", "\x9F", "\x98", "\x80z"}, true, true, "a\xF0\x9F\x98\x80z"},
        {"cut inside a two-byte character", {"\xC3", "\xA9"}, true, true, "\xC3\xA9"},
        {"truncated at the end", {"ok\xE2\x82"}, true, false, "ok"},
        {"stray continuation byte", {"ok\x80"}, false, true, ""},
        {"overlong form", {"\xC0\xAF"}, false, true, ""},
        {"encoded surrogate across blocks", {"x\xED", "\xA0\x80"}, false, true, "x"},
        {"above U+10FFFF", {"\xF4\x90\x80\x80"}, false, true, ""},
        {"bad byte after a good block", {"good ", "bad \xFF"}, false, true, "good "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8Chunker chunker;
        std::string seen;
        bool valid = true;
        for (const std::string& block : c.blocks) {
            valid = chunker.feed(block, [&](std::string_view text) { seen.append(text); });
            if (!valid)
                break;
        }
        EXPECT_EQ(valid, c.valid);
        // After a rejected block the end state is not compared, so the endsCleanly value in those
        // rows has no effect.
        if (valid) {
            EXPECT_EQ(chunker.endsCleanly(), c.endsCleanly);
        }
        EXPECT_EQ(seen, c.seen);
    }
}

} // namespace
