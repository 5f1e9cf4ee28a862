/*
 * Checks JSON output in compact and indented layout. Most texts go through written(), which takes
 * two routes, parse then write and a one-pass reformat, and demands the same result from both.
 * Fixed tables cover escapes, repeated keys and numbers, and random documents are compared with
 * nlohmann::ordered_json. The remaining tests cover the limits on depth and output size, and the
 * text buffer under the writer.
 */
#include "transforms/json/json_writer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>
#include <nlohmann/json.hpp>

using json_text::Document;
using json_text::JsonStatus;
using json_text::Layout;

namespace {

// Writes through a document and, separately, by reformatting in one pass;
// both routes must agree on every text.
QString written(const QString& json, Layout layout) {
    const std::optional<Document> document = Document::parse(json);
    // Failure becomes a marker on both routes, so they must also agree on which texts are invalid.
    // The marker is not JSON itself and cannot be mistaken for output.
    const QString viaDocument = document ? json_text::write(*document, layout) : QStringLiteral("<invalid>");
    const json_text::Reformatted reformatted = json_text::reformat(json, layout);
    const QString direct = reformatted.status == JsonStatus::ok ? reformatted.text : QStringLiteral("<invalid>");
    // Only the start of the input is shown, as some tests pass very long texts.
    EXPECT_EQ(direct, viaDocument) << json.left(200).toStdString();
    return viaDocument;
}

QString minified(const QString& json) {
    return written(json, Layout::compact);
}

QString indented(const QString& json) {
    return written(json, Layout::indented);
}

// Formats a double without parsing any text, so a test can pass a computed value such as 1.0 /
// 3.0.
QString number(double value) {
    json_text::TextBuffer out;
    json_text::appendNumber(out, value);
    return out.take();
}

// A random JSON text with the shapes that matter for the writer: nesting,
// empty containers, repeated keys, escapes, non-ASCII text and integers.
QString randomJson(QRandomGenerator& random, int depth) {
    // These are JSON source, with the escapes still in place. An object draws up to four members
    // from only seven keys, so repeated keys come up often.
    const QStringList keys = {"a", "b", "key", "\\u00e9t\\u00e9", "x\\ny", "", "\\\"q\\\""};
    const QStringList strings = {"",         "plain",   "tab\\there", "\\u0001\\u001F", "ünï", "\\ud83d\\ude00",
                                 "\\/slash", "\\ud800", "日本"};
    // Choices 6 and 7 are the containers. From depth 5 on they are ruled out, which ends the
    // recursion: containers open at depths 0 to 4 only.
    const int choice = int(random.bounded(depth > 4 ? 6 : 8));
    switch (choice) {
    case 0:
        return QStringLiteral("null");
    case 1:
        return random.bounded(2) ? QStringLiteral("true") : QStringLiteral("false");
    case 2:
        // Shifting by 0 to 63 bits spreads the integers over all sizes. Unshifted, nearly all of
        // them would have 18 or 19 digits.
        return QString::number(qint64(random.generate64()) >> random.bounded(64));
    case 3:
        return QStringLiteral("\"%1\"").arg(strings[random.bounded(strings.size())]);
    case 4:
        return QStringLiteral("18446744073709551615");
    case 5:
        return QStringLiteral("-9223372036854775808");
    case 6: {
        QStringList items;
        // Zero to three items, so empty arrays occur as well.
        for (int i = int(random.bounded(4)); i > 0; --i)
            items << randomJson(random, depth + 1);
        return u'[' + items.join(QStringLiteral(" , ")) + u']';
    }
    default: {
        QStringList members;
        // The space before the colon and the line break after it are whitespace that the writer
        // has to drop or replace.
        for (int i = int(random.bounded(5)); i > 0; --i)
            members
                << QStringLiteral("\"%1\" :\n%2").arg(keys[random.bounded(keys.size())], randomJson(random, depth + 1));
        return u'{' + members.join(u',') + u'}';
    }
    }
}

} // namespace

// The layout indents by two spaces a level and puts one space after a colon. Empty containers stay
// on one line at any depth, and no line break follows the last character.
TEST(JsonWriterTest, IndentedLayout) {
    EXPECT_EQ(indented(QStringLiteral("{\"b\":1,\"a\":[true,null]}")),
              QStringLiteral("{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ]\n}"));
    EXPECT_EQ(indented(QStringLiteral("[]")), QStringLiteral("[]"));
    EXPECT_EQ(indented(QStringLiteral(" {} ")), QStringLiteral("{}"));
    EXPECT_EQ(indented(QStringLiteral("{\"a\":{},\"b\":[[]]}")),
              QStringLiteral("{\n  \"a\": {},\n  \"b\": [\n    []\n  ]\n}"));
    EXPECT_EQ(indented(QStringLiteral("\"top\"")), QStringLiteral("\"top\""));
}

TEST(JsonWriterTest, CompactLayoutAndWhitespace) {
    EXPECT_EQ(minified(QStringLiteral(" \t\r\n[ 1 ,\n2 , { \"k\" : [ ] } ]\r\n")), QStringLiteral("[1,2,{\"k\":[]}]"));
    // A byte order mark at the start is skipped and does not reach the output.
    EXPECT_EQ(minified(QString(QChar(0xFEFF)) + QStringLiteral("[1]")), QStringLiteral("[1]"));
}

TEST(JsonWriterTest, StringsUseTheStringEscapes) {
    EXPECT_EQ(minified(QStringLiteral("\"\\u00e9\\n\\/\\\"\\\\\\u001F\\u007f\"")),
              QString::fromUtf8("\"é\\n/\\\"\\\\\\u001f\x7f\""));
    // An escaped surrogate pair becomes the one character it stands for.
    EXPECT_EQ(minified(QStringLiteral("\"\\ud83d\\ude00\"")), QString::fromUtf8("\"\xF0\x9F\x98\x80\""));
    // Halves without a partner, here kept apart by a space, stay escapes, because no valid
    // character can be written for them.
    EXPECT_EQ(minified(QStringLiteral("\"\\uD800 \\udc00\"")), QStringLiteral("\"\\ud800 \\udc00\""));
    // A raw unpaired surrogate in the input is escaped, not lost.
    EXPECT_EQ(minified(QStringLiteral("[\"") + QChar(0xDC00) + QStringLiteral("\"]")), QStringLiteral("[\"\\udc00\"]"));
}

TEST(JsonWriterTest, RepeatedKeyKeepsFirstPositionAndLastValue) {
    EXPECT_EQ(minified(QStringLiteral("{\"a\":1,\"b\":2,\"a\":3}")), QStringLiteral("{\"a\":3,\"b\":2}"));
    EXPECT_EQ(minified(QStringLiteral("{\"a\":{\"x\":1},\"a\":[2]}")), QStringLiteral("{\"a\":[2]}"));
    // Large objects take a different path to find repeats.
    QStringList members;
    QStringList expected;
    // Forty keys are written, then every third one again with its value negated. The expected text
    // keeps the first positions with the later values, so "k3":-3 stands fourth. The repeat of k0
    // changes nothing, as -0 is 0 for an int.
    for (int i = 0; i < 40; ++i) {
        members << QStringLiteral("\"k%1\":%2").arg(i).arg(i);
        expected << QStringLiteral("\"k%1\":%2").arg(i).arg(i % 3 == 0 ? -i : i);
    }
    for (int i = 0; i < 40; i += 3)
        members << QStringLiteral("\"k%1\":%2").arg(i).arg(-i);
    EXPECT_EQ(minified(u'{' + members.join(u',') + u'}'), u'{' + expected.join(u',') + u'}');
    // Repeats count only within one object; the same key in a sibling or nested object is a
    // different member.
    EXPECT_EQ(minified(QStringLiteral("[{\"a\":1},{\"a\":2}]")), QStringLiteral("[{\"a\":1},{\"a\":2}]"));
    EXPECT_EQ(minified(QStringLiteral("{\"a\":{\"a\":{\"a\":1}},\"b\":{\"a\":2}}")),
              QStringLiteral("{\"a\":{\"a\":{\"a\":1}},\"b\":{\"a\":2}}"));
    EXPECT_EQ(minified(QStringLiteral("{\"\\u0061\":1,\"a\":2}")), QStringLiteral("{\"a\":2}"));
    // The repeat sits in a nested object and its later value is a container, so the indentation
    // must follow the members that remain.
    EXPECT_EQ(indented(QStringLiteral("{\"x\":[{\"k\":1,\"k\":{\"z\":[]}}],\"y\":0}")),
              QStringLiteral("{\n  \"x\": [\n    {\n      \"k\": {\n        \"z\": []\n      }\n    }\n  ],\n"
                             "  \"y\": 0\n}"));
    // Repeats found late still fail the parse when the text is broken after them.
    EXPECT_EQ(minified(QStringLiteral("{\"a\":1,\"a\":2,}")), QStringLiteral("<invalid>"));
    // Many distinct keys, then one repeat of an early one.
    members.clear();
    for (int i = 0; i < 30; ++i)
        members << QStringLiteral("\"k%1\":%2").arg(i).arg(i);
    const QString distinct = u'{' + members.join(u',') + u'}';
    // Thirty different keys must come back unchanged, which shows that looking for repeats does
    // not disturb the order.
    EXPECT_EQ(minified(distinct), distinct);
    members << QStringLiteral("\"k0\":true");
    // The late repeat puts its value into the first position, and k1 still follows directly.
    EXPECT_TRUE(minified(u'{' + members.join(u',') + u'}').startsWith(QStringLiteral("{\"k0\":true,\"k1\":1,")));
}

TEST(JsonWriterTest, Numbers) {
    // A double keeps a fraction or an exponent, so 1e2 is written as 100.0 and does not read back
    // as an integer. That also separates -0, an integer that loses its sign, from -0.0, which
    // keeps it. Plain notation reaches up to 1e20 and down to 0.000001; 1e21 and 1e-7 use an
    // exponent. A zero stays zero whatever its exponent says, so 0e400 gives 0.0, while 1e400
    // keeps its text.
    const QList<std::pair<QString, QString>> cases = {
        {"1e2", "100.0"},
        {"2.50", "2.5"},
        {"-0", "0"},
        {"-0.0", "-0.0"},
        {"0.1", "0.1"},
        {"1E+2", "100.0"},
        {"123456.789e3", "123456789.0"},
        {"0.000001", "0.000001"},
        {"1e-7", "1e-7"},
        {"-1.5e-10", "-1.5e-10"},
        {"1e20", "100000000000000000000.0"},
        {"1e21", "1e+21"},
        {"1.5e300", "1.5e+300"},
        {"5e-324", "5e-324"},
        // What no double or 64-bit integer holds is written as it was read.
        {"1e400", "1e400"},
        {"-1e400", "-1e400"},
        {"[1.5e99999999999999999999]", "[1.5e99999999999999999999]"},
        {"-1e-400", "-1e-400"},
        {"1e-400", "1e-400"},
        {"4e-324", "4e-324"},
        {"0.1000000000000000000001", "0.1000000000000000000001"},
        {"3.14159265358979323846", "3.14159265358979323846"},
        {"-0.0000e-99999999999999", "-0.0"},
        {"0e400", "0.0"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"0.30000000000000004", "0.30000000000000004"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(minified(input), expected) << input.toStdString();
    // The shortest digits that read back as the same double: sixteen threes are enough for 1/3.
    EXPECT_EQ(number(1.0 / 3.0), QStringLiteral("0.3333333333333333"));
    EXPECT_EQ(number(1e15), QStringLiteral("1000000000000000.0"));
}

TEST(JsonWriterTest, RejectsWhatIsNotJson) {
    // Besides broken tokens, the list has complete values with something left over, such as "1 2",
    // "[1]]" and "{}}". These fail only if the reader checks that nothing but whitespace follows
    // the first value.
    const QStringList invalid = {
        "",         " ",       "[1,]",      "{\"a\":1,}",  "01",    "-01",      "1.",        ".5",
        "+1",       "-",       "1e",        "1e+",         "[1 2]", "\"a\tb\"", "\"a\nb\"",  "tru",
        "nul",      "True",    "{a:1}",     "'a'",         "[",     "]",        "{\"a\" 1}", "{\"a\":}",
        "1 2",      "\"\\x\"", "\"\\u12\"", "\"\\u12g4\"", "NaN",   "Infinity", "[1,,2]",    "\"unterminated",
        "{\"a\":1", "//c\n1",  "0x10",      "[1]]",        "{}}",   "\"\\",
    };
    for (const QString& text : invalid) {
        EXPECT_FALSE(Document::parse(text).has_value()) << text.toStdString();
        EXPECT_EQ(json_text::reformat(text, Layout::indented).status, JsonStatus::invalid) << text.toStdString();
        // Checks the list itself: the reference library must refuse the same texts.
        EXPECT_FALSE(nlohmann::ordered_json::accept(text.toStdString())) << "oracle: " << text.toStdString();
    }
}

TEST(JsonWriterTest, AgreesWithNlohmannOnRandomDocuments) {
    // The fixed seed gives the same documents in every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 400; ++round) {
        QString text = randomJson(random, 0);
        // nlohmann refuses escaped lone surrogates; everything else must match it.
        if (text.contains(QStringLiteral("\\ud800")))
            continue;
        SCOPED_TRACE(text.toStdString());
        // With exceptions turned off, a parse error gives a discarded value, which the next line
        // checks. A failure there means the generator produced text that is not JSON.
        const nlohmann::ordered_json oracle = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
        ASSERT_FALSE(oracle.is_discarded());
        EXPECT_EQ(minified(text), QString::fromStdString(oracle.dump()));
        // dump(2) indents by two spaces, the same as the indented layout.
        EXPECT_EQ(indented(text), QString::fromStdString(oracle.dump(2)));
    }
}

TEST(JsonWriterTest, DeepNestingUpToTheLimitNeedsNoRecursion) {
    // The limit is inclusive: exactly this many open containers must still work on both routes,
    // for arrays as well as objects.
    const int depth = transform_limits::kMaxJsonDepth;
    const QString text = QString(depth, u'[') + QString(depth, u']');
    EXPECT_EQ(minified(text), text);
    const QString objects = QStringLiteral("{\"a\":").repeated(depth) + u'1' + QString(depth, u'}');
    EXPECT_EQ(minified(objects), objects);
}

TEST(JsonWriterTest, NestingPastTheLimitFailsBeforeAnyOutput) {
    // One level more than the depth accepted by the test before.
    const int depth = transform_limits::kMaxJsonDepth + 1;
    const QStringList texts = {QString(depth, u'[') + QString(depth, u']'), QString(200000, u'['),
                               QStringLiteral("{\"a\":").repeated(depth) + u'1' + QString(depth, u'}'),
                               // broken after the deep part: depth is still what is reported
                               QString(depth, u'[') + QStringLiteral("x")};
    for (const QString& text : texts) {
        // The status must be tooDeep for all four texts, although two of them are also malformed:
        // the depth is reported in preference to the syntax error.
        EXPECT_EQ(json_text::reformat(text, Layout::indented).status, JsonStatus::tooDeep);
        EXPECT_EQ(json_text::reformat(text, Layout::compact).status, JsonStatus::tooDeep);
        EXPECT_EQ(Document::read(text).status, JsonStatus::tooDeep);
    }
    // Brackets inside strings are text, not nesting.
    const QString quoted = u'"' + QString(depth, u'[') + u'"';
    EXPECT_EQ(minified(quoted), quoted);
}

TEST(JsonWriterTest, OutputPastItsLimitFails) {
    // 2,000 levels indent to about four million characters.
    const QString deep = QString(2000, u'[') + QString(2000, u']');
    // The limit is 1,048,576 characters. The compact text has only 4,000 and fits, while the
    // indentation of 2,000 levels goes past it.
    EXPECT_EQ(json_text::reformat(deep, Layout::indented, 1 << 20).status, JsonStatus::tooLarge);
    EXPECT_EQ(json_text::reformat(deep, Layout::compact, 1 << 20).status, JsonStatus::ok);
    // The document route (taken for repeated keys) keeps the same limit.
    const QString repeated = QStringLiteral("{\"k\":1,\"k\":") + deep + u'}';
    // Dropping the first "k" leaves the deep value in place, so the indented text is again too
    // large and the compact one still fits.
    EXPECT_EQ(json_text::reformat(repeated, Layout::indented, 1 << 20).status, JsonStatus::tooLarge);
    EXPECT_EQ(json_text::reformat(repeated, Layout::compact, 1 << 20).text, QStringLiteral("{\"k\":") + deep + u'}');
}

TEST(JsonWriterTest, EscapedHelperAndBuffer) {
    // escaped() adds no quotes around its result, whereas appendQuoted() below does.
    EXPECT_EQ(json_text::escaped(QStringLiteral("a\"b")), QStringLiteral("a\\\"b"));
    json_text::TextBuffer out;
    for (int i = 0; i < 10000; ++i)
        out.put(u'x');
    out.putSpaces(3);
    json_text::appendQuoted(out, QStringLiteral("\n"));
    const QString text = out.take();
    // The quoted line break takes four characters: two quotes, a backslash and an n.
    EXPECT_EQ(text.size(), 10000 + 3 + 4);
    EXPECT_TRUE(text.endsWith(QStringLiteral("   \"\\n\"")));
}

TEST(JsonWriterTest, BufferLimitStopsGrowth) {
    // The second argument is the limit. After 90 characters, 10 more reach exactly 100 and are
    // allowed, while 11 would be one too many.
    json_text::TextBuffer out(0, 100);
    for (int i = 0; i < 90; ++i)
        out.put(u'x');
    EXPECT_FALSE(out.exceeded());
    EXPECT_FALSE(out.wouldExceed(10));
    EXPECT_TRUE(out.wouldExceed(11));
    for (int i = 0; i < 100000; ++i)
        out.putAscii("abc", 3);
    // The loop offers 300,000 characters. The buffer must not grow past its limit, and the
    // overflow must still be visible afterwards, so a caller can check once at the end.
    EXPECT_TRUE(out.exceeded());
    EXPECT_LE(out.size(), 100);
}

TEST(JsonWriterTest, MeasuringFirstGivesTheSameTextAsWritingAtOnce) {
    // Deep enough that the indent bound asks for a measuring pass under a
    // tight limit, shallow enough that the text still fits.
    const QString deep = QStringLiteral("{\"a\":[1,{\"b\":") + QString(300, u'[') + QStringLiteral("2,\"x\"") +
                         QString(300, u']') + QStringLiteral("}]}");
    // This run supplies the exact length of the text, which then serves as the limit: that length
    // must succeed, and one less must give tooLarge.
    const json_text::Reformatted roomy = json_text::reformat(deep, Layout::indented);
    ASSERT_EQ(roomy.status, JsonStatus::ok);
    const json_text::Reformatted tight = json_text::reformat(deep, Layout::indented, roomy.text.size());
    EXPECT_EQ(tight.status, JsonStatus::ok);
    // A tight limit may change how the work is done but not a single character of the result.
    EXPECT_EQ(tight.text, roomy.text);
    EXPECT_EQ(json_text::reformat(deep, Layout::indented, roomy.text.size() - 1).status, JsonStatus::tooLarge);
    // The same through the document route of a repeated key.
    const QString repeated = QStringLiteral("{\"k\":0,\"k\":") + deep + u'}';
    const json_text::Reformatted viaDocument = json_text::reformat(repeated, Layout::indented);
    ASSERT_EQ(viaDocument.status, JsonStatus::ok);
    // The limit is again the exact length from the run before, so an estimate that is too high
    // would wrongly refuse this text.
    EXPECT_EQ(json_text::reformat(repeated, Layout::indented, viaDocument.text.size()).text, viaDocument.text);
    EXPECT_EQ(json_text::reformat(repeated, Layout::indented, viaDocument.text.size() - 1).status,
              JsonStatus::tooLarge);

    // Counting obeys the limit as well: 999 characters stay below 1,000, and two more make 1,001
    // and exceed it.
    json_text::TextBuffer counter = json_text::TextBuffer::counter(1000);
    for (int i = 0; i < 999; ++i)
        counter.put(u'x');
    EXPECT_EQ(counter.total(), 999);
    EXPECT_FALSE(counter.exceeded());
    counter.putAscii("ab", 2);
    EXPECT_TRUE(counter.exceeded());
}
