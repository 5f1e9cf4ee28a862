/*
 * Checks the reader for stored JSON against fixed bad input, nesting limits and the JSON library's
 * own parser. Hand-written cases pin down which problem is reported, and a seeded generator
 * supplies varied valid documents whose results must match the library's. The last tests cover
 * lone surrogate escapes: first the text replacement by itself, then the lenient reading that
 * accepts what the strict one refuses.
 */
#include "core/utils/stored_json.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>
#include <optional>
#include <string>

using stored_json::Json;
using stored_json::Problem;

namespace {

// Builds arrays inside each other, so nested(3) is "[[[]]]" and the depth equals the argument.
std::string nested(int depth) {
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

// Random documents with the shapes stored files have: objects with repeated
// keys, arrays, strings with escapes, every kind of number.
std::string randomJson(QRandomGenerator& random, int depth) {
    // The doubled backslash puts a JSON escape, not the letter itself, into the document. The list
    // holds 12 entries, matching the bound used when a key is picked below.
    static const char* const keys[] = {"a", "b", "key", "\\u00e9", "", "k1", "k2", "k3", "k4", "k5", "k6", "k7"};
    // Beyond depth 3 only cases 0 to 4 can be drawn, all of them scalars, which is what ends the
    // recursion.
    switch (random.bounded(depth > 3 ? 5 : 7)) {
    case 0:
        return "null";
    case 1:
        return random.bounded(2) ? "true" : "false";
    case 2:
        // Shifting a signed 64-bit value by 0 to 63 places yields numbers of very different
        // lengths and of both signs.
        return std::to_string(qint64(random.generate64()) >> random.bounded(64));
    case 3:
        // The second number is the largest unsigned 64-bit value, too big for a signed one.
        return random.bounded(2) ? "2.5e-3" : "18446744073709551615";
    case 4:
        return "\"t\\n\\u00fc\"";
    case 5: {
        std::string array = "[";
        for (int i = int(random.bounded(4)); i > 0; --i)
            array += randomJson(random, depth + 1) + (i > 1 ? "," : "");
        return array + "]";
    }
    default: {
        std::string object = "{";
        // Up to 13 members drawn from 12 keys make repeated keys common, and a full 13 must repeat
        // at least one.
        for (int i = int(random.bounded(14)); i > 0; --i)
            object += std::string("\"") + keys[random.bounded(12)] + "\":" + randomJson(random, depth + 1) +
                      (i > 1 ? "," : "");
        return object + "}";
    }
    }
}

} // namespace

// The limit itself is still accepted and one level more is not. A caller may also pass a smaller
// limit, as with depth 3 against 2.
TEST(StoredJsonTest, DepthUpToTheLimitIsReadAndBeyondItIsRefused) {
    EXPECT_TRUE(stored_json::parse(nested(stored_json::kMaxDepth)).ok());
    EXPECT_EQ(stored_json::parse(nested(stored_json::kMaxDepth + 1)).problem, Problem::tooDeep);
    // The brackets are never closed, yet the answer is tooDeep and not invalid, so the limit has
    // to stop the parser before it reaches the end of the text.
    EXPECT_EQ(stored_json::parse(std::string(100000, '[')).problem, Problem::tooDeep);
    EXPECT_EQ(stored_json::parse("{\"a\":" + nested(200) + "}").problem, Problem::tooDeep);
    EXPECT_EQ(stored_json::parse(nested(3), 2).problem, Problem::tooDeep);
    EXPECT_TRUE(stored_json::parseOrDiscard(std::string(100000, '{')).is_discarded());
}

// The list includes a lone surrogate escape, a number too large for a double and a byte that is
// not valid UTF-8, besides plain syntax errors.
TEST(StoredJsonTest, InvalidTextIsReportedNotThrown) {
    for (const char* text : {"", "{", "{\"a\":1,}", "[1 2]", "\"\\ud800\"", "1e400", "{\"a\":\"\xff\"}", "nul"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(stored_json::parse(std::string_view(text)).problem, Problem::invalid);
        EXPECT_TRUE(stored_json::parseOrDiscard(std::string_view(text)).is_discarded());
    }
}

TEST(StoredJsonTest, AgreesWithTheLibrarysOwnParse) {
    // The fixed seed gives the same 500 documents on every run, so a failure can be repeated.
    QRandomGenerator random(1313);
    for (int round = 0; round < 500; ++round) {
        const std::string text = randomJson(random, 0);
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text);
        const stored_json::Parsed parsed = stored_json::parse(text);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed.value.dump(), expected.dump());
        // Equal dumps can hide a different number type, such as signed against unsigned, so the
        // type of the top value is compared as well.
        EXPECT_EQ(parsed.value.type(), expected.type());
    }
    // A repeated key keeps its first place and its last value, in small and large objects.
    EXPECT_EQ(stored_json::parse(std::string_view(R"({"a":1,"b":2,"a":3})")).value.dump(), R"({"a":3,"b":2})");
    // Keys k0 to k49 are followed by k3 once more: 51 members in the text, but 50 in the result.
    std::string large = "{";
    for (int i = 0; i < 50; ++i)
        large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    large += "\"k3\":\"again\"}";
    const Json value = stored_json::parse(large).value;
    EXPECT_EQ(value.size(), 50u);
    EXPECT_EQ(value.begin().key(), "k0");
    EXPECT_EQ(value["k3"], "again");
    EXPECT_EQ(value.dump(), Json::parse(large).dump());
}

TEST(StoredJsonTest, ObjectsWithManyKeysAreBuiltWhole) {
    std::string text = "{";
    for (int i = 0; i < 200000; ++i)
        text += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    const stored_json::Parsed parsed = stored_json::parse(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value.size(), 200000u);
    // The last member is k199999 only if insertion order is kept; sorted by key, the last would be
    // k99999.
    EXPECT_EQ(parsed.value.back(), 199999);
}

TEST(StoredJsonTest, LoneSurrogateEscapesInStringsBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> mended; // none: nothing to mend
    };
    const Case cases[] = {
        {"high alone", R"(["a\ud83db"])", R"(["a\ufffdb"])"},
        {"low alone", R"(["\udc00"])", R"(["\ufffd"])"},
        {"high at the end of the string", R"({"k":"\uD83D"})", R"({"k":"\ufffd"})"},
        {"two highs, then a low: the second pairs", R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
        {"low before high", R"(["\ude00\ud83d"])", R"(["\ufffd\ufffd"])"},
        {"in a key", R"({"\ud83d":1})", R"({"\ufffd":1})"},
        {"a proper pair stays", R"(["\ud83d\ude00"])", std::nullopt},
        {"an escaped backslash is no escape", R"(["\\ud83d"])", std::nullopt},
        {"after an escaped quote", R"(["\"\ud83d"])", R"(["\"\ufffd"])"},
        {"other escapes stay", R"(["\u00e9\n"])", std::nullopt},
        {"nothing to mend", R"({"a":[1,2]})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stored_json::replaceLoneSurrogateEscapes(c.text), c.mended);
    }
}

// The lone half in "name" becomes U+FFFD, whose UTF-8 bytes are EF BF BD, and the pair in "keep"
// decodes to one four-byte character.
TEST(StoredJsonTest, StoredTextWithALoneSurrogateIsReadWhereTheStrictReaderRefusesIt) {
    const std::string text = R"({"name":"Smile \ud83d","keep":[1,"\ud83d\ude00"]})";
    EXPECT_FALSE(stored_json::parse(text).ok());
    const stored_json::Parsed parsed = stored_json::parseStored(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value["name"], "Smile \xEF\xBF\xBD");
    EXPECT_EQ(parsed.value["keep"][1], "\xF0\x9F\x98\x80");
    // Mending covers surrogates only, so truncated text is still discarded.
    EXPECT_TRUE(stored_json::parseStoredOrDiscard(std::string_view("{\"a\":")).is_discarded());
}
