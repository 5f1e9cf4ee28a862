/*
 * Checks the local text tools for developers: JSON layout, counting, filler text, URL and email
 * extraction, and conversion between CSV and JSON. The first test fixes the published list and
 * runs one sample through each entry, which ties an id to its function. The others call the
 * functions directly, mostly with tables of input and expected text. Functions that can fail are
 * compared as whole LocalResult values, so the failure flag counts as well as the message. The
 * last tests cover size and depth limits and numbers that must keep their spelling.
 */
#include "transforms/families/developer_transforms.h"

#include "transforms/transform_limits.h"

#include "support/local_result_printer.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace developer_transform;

namespace {

// Two separate messages: this one is for text that does not parse, the next for valid JSON of the
// wrong shape.
const QString kInvalidJson = QStringLiteral("[Error: invalid JSON input]");
const QString kNotArrayOfObjects = QStringLiteral("[Error: expected a JSON array of objects]");

// The four paragraphs are used in this order and then start over, so a fifth paragraph equals the
// first.
const QString kLorem1 = QStringLiteral(
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
    "magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo "
    "consequat.");
const QString kLorem2 = QStringLiteral(
    "Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur "
    "sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum.");
const QString kLorem3 = QStringLiteral(
    "Sed ut perspiciatis unde omnis iste natus error sit voluptatem accusantium doloremque laudantium, totam rem "
    "aperiam, eaque ipsa quae ab illo inventore veritatis et quasi architecto beatae vitae dicta sunt explicabo.");
const QString kLorem4 = QStringLiteral(
    "Nemo enim ipsam voluptatem quia voluptas sit aspernatur aut odit aut fugit, sed quia consequuntur magni dolores "
    "eos qui ratione voluptatem sequi nesciunt. Neque porro quisquam est, qui dolorem ipsum quia dolor sit amet.");

struct Case {
    QString input;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case. Without it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.input.toStdString() << "\" -> \"" << c.expected.toStdString() << '"';
}

// Each arg call fills the lowest-numbered placeholder left, so the call order must match the
// numbering.
QString counts(int characters, int noSpaces, int words, int lines) {
    return QStringLiteral("Characters: %1\nCharacters (no spaces): %2\nWords: %3\nLines: %4")
        .arg(characters)
        .arg(noSpaces)
        .arg(words)
        .arg(lines);
}

} // namespace

TEST(DeveloperTransformsTest, FamilyListsTheEightTransformsInOrder) {
    struct Expected {
        const char* id;
        const char* name;
        const char* description;
        QStringList keywords;
    };
    const QList<Expected> expected = {
        {"dev.json_format",
         "JSON Format",
         "Pretty-print JSON with indentation",
         {"json", "format", "pretty", "beautify", "indent"}},
        {"dev.json_minify",
         "JSON Minify",
         "Compact JSON onto a single line, removing whitespace",
         {"json", "minify", "compact", "compress", "uglify"}},
        {"dev.count",
         "Count Characters / Words / Lines",
         "Report character, word and line counts for the text",
         {"count", "characters", "words", "lines", "length", "stats"}},
        {"dev.lorem_ipsum",
         "Generate Lorem Ipsum",
         "Generate placeholder text (enter a number to pick how many paragraphs)",
         {"lorem", "ipsum", "placeholder", "dummy", "filler"}},
        {"dev.extract_urls",
         "Extract URLs",
         "List every URL found in the text, one per line",
         {"extract", "urls", "links", "http"}},
        {"dev.extract_emails",
         "Extract Emails",
         "List every email address found in the text, one per line",
         {"extract", "emails", "addresses", "mail"}},
        {"dev.csv_to_json",
         "CSV to JSON",
         "Convert CSV (with a header row) to a JSON array of objects",
         {"csv", "json", "convert", "table"}},
        {"dev.json_to_csv",
         "JSON to CSV",
         "Convert a JSON array of objects to CSV with a header row",
         {"json", "csv", "convert", "table"}},
    };
    const QList<TransformDefinition>& family = developerTransforms();
    // Stops the test on a size mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(family.size(), expected.size());
    for (qsizetype i = 0; i < family.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        const TransformDefinition& transform = family[i];
        EXPECT_EQ(transform.id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(transform.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(transform.description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(transform.keywords, expected[i].keywords);
        EXPECT_EQ(transform.category, TransformCategory::developer);
        EXPECT_FALSE(transform.isAi);
        EXPECT_EQ(transform.tier, ModelTier::standard);
        EXPECT_FALSE(transform.requiresArgument);
        // Fatal, because the calls after the loop would otherwise invoke an empty function.
        ASSERT_TRUE(transform.apply);
    }
    // One sample per position. Two entries wired to each other's function would pass the loop
    // above but fail here.
    EXPECT_EQ(family[0].apply(QStringLiteral("[1]")).text, QStringLiteral("[\n  1\n]"));
    EXPECT_EQ(family[1].apply(QStringLiteral("[ 1 ]")).text, QStringLiteral("[1]"));
    EXPECT_EQ(family[2].apply(QString()).text, counts(0, 0, 0, 0));
    EXPECT_EQ(family[3].apply(QStringLiteral("1")).text, kLorem1);
    EXPECT_EQ(family[4].apply(QStringLiteral("go www.a.io")).text, QStringLiteral("www.a.io"));
    EXPECT_EQ(family[5].apply(QStringLiteral("to a@b.io")).text, QStringLiteral("a@b.io"));
    EXPECT_EQ(family[6].apply(QStringLiteral("a\n1")).text, QStringLiteral("[\n  {\n    \"a\": \"1\"\n  }\n]"));
    EXPECT_EQ(family[7].apply(QStringLiteral("[{\"a\":1}]")).text, QStringLiteral("a\n1"));
}

TEST(DeveloperTransformsTest, JsonFormatAndMinify) {
    // Key b stands before a on purpose: members must keep their input order, which a QJsonObject
    // would lose by sorting its keys.
    const QString input = QStringLiteral("{\"b\":1,\"a\":[true,null]}");
    const QString formatted = jsonFormat(input).text;
    EXPECT_EQ(formatted, QStringLiteral("{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ]\n}"));
    EXPECT_EQ(formatted.count(u'\n') + 1, 7);
    EXPECT_EQ(jsonMinify(formatted), LocalResult::success(input));
    EXPECT_EQ(jsonFormat(QStringLiteral("[]")).text, QStringLiteral("[]"));
    // Number and string spelling are normalised: 1e2 becomes 100.0 and the escaped é becomes the
    // character itself, while the newline stays escaped because a JSON string may not hold it raw.
    EXPECT_EQ(jsonFormat(QStringLiteral("{\"n\":1e2,\"s\":\"\\u00e9\\n\"}")).text,
              QString::fromUtf8("{\n  \"n\": 100.0,\n  \"s\": \"é\\n\"\n}"));
    // With a repeated key the last value wins and the member appears once.
    EXPECT_EQ(jsonMinify(QStringLiteral("{ \"a\" : 1 , \"a\" : 2 , \"b\" : [ ] }")).text,
              QStringLiteral("{\"a\":2,\"b\":[]}"));
    // Empty input, a trailing comma and text after the closing bracket are all errors, not things
    // to be repaired.
    for (const QString& bad :
         {QStringLiteral("not json"), QString(), QStringLiteral("{\"a\":1,}"), QStringLiteral("[1] x")}) {
        EXPECT_EQ(jsonFormat(bad), LocalResult::failure(kInvalidJson)) << bad.toStdString();
        EXPECT_EQ(jsonMinify(bad), LocalResult::failure(kInvalidJson)) << bad.toStdString();
    }
}

TEST(DeveloperTransformsTest, Count) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Characters are code points, so the emoji counts once although it takes two UTF-16 units.
    // Lines are line breaks plus one, with CR LF as a single break, but empty text has zero lines.
    // In the fourth case 2+5+2+5+2+2+5 gives 23 characters, and the three words give 15 without
    // whitespace.
    const QList<Case> cases = {
        {QString(), counts(0, 0, 0, 0)},
        {QStringLiteral("a b\n"), counts(4, 2, 2, 2)},
        {QStringLiteral("   "), counts(3, 0, 0, 1)},
        {QStringLiteral("  hello\t\tworld  \r\nagain"), counts(23, 15, 3, 2)},
        {emoji + QStringLiteral(" x"), counts(3, 2, 2, 1)},
        {QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b") + QChar(0x3000) + QStringLiteral("c"),
         counts(5, 3, 3, 1)},
        {QStringLiteral("\n\n"), counts(2, 0, 0, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count(c.input), c.expected) << ::testing::PrintToString(c);
}

TEST(DeveloperTransformsTest, LoremIpsum) {
    const QString sep = QStringLiteral("\n\n");
    const QString three = kLorem1 + sep + kLorem2 + sep + kLorem3;
    // Five paragraphs need the four texts and then the first again.
    EXPECT_EQ(loremIpsum(QStringLiteral("5")), three + sep + kLorem4 + sep + kLorem1);
    // The trimmed input must be a whole integer, decimal or hex with an optional sign, or the
    // default of three paragraphs applies. Numbers below one are raised to one. Neither 2.9 nor "5
    // paragraphs" is cut down to its leading digits, and 1e3 is not read as a thousand.
    const QList<Case> cases = {
        {QStringLiteral("0"), kLorem1},
        {QStringLiteral("hello"), three},
        {QString(), three},
        {QStringLiteral("  2  "), kLorem1 + sep + kLorem2},
        {QStringLiteral("+2"), kLorem1 + sep + kLorem2},
        {QStringLiteral("-4"), kLorem1},
        {QStringLiteral("0x2"), kLorem1 + sep + kLorem2},
        {QStringLiteral("2.9"), three},
        {QStringLiteral("2.5"), three},
        {QStringLiteral("1e3"), three},
        {QStringLiteral("5 paragraphs"), three},
        {QStringLiteral("0x"), three},
        {QStringLiteral("- 2"), three},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loremIpsum(c.input), c.expected) << c.input.toStdString();
    // Fifty is the ceiling. Hex 32 is exactly 50, and the twenty nines exceed 64 bits yet must
    // still count as a large number instead of falling back to three.
    for (const QString& many :
         {QStringLiteral("999"), QStringLiteral("0X32"), QStringLiteral("99999999999999999999")}) {
        const QStringList paragraphs = loremIpsum(many).split(sep);
        ASSERT_EQ(paragraphs.size(), 50) << many.toStdString();
        // Index 48 is a multiple of four and so starts a new cycle, which makes index 49 the
        // second text.
        EXPECT_EQ(paragraphs[48], kLorem1);
        EXPECT_EQ(paragraphs[49], kLorem2);
    }
}

TEST(DeveloperTransformsTest, ExtractUrls) {
    const QList<Case> cases = {
        {QStringLiteral("See https://a.com/x, and www.b.org."), QStringLiteral("https://a.com/x,\nwww.b.org.")},
        {QStringLiteral("(see http://c.com/path) [http://d.io/e] <https://f.g>"),
         QStringLiteral("http://c.com/path\nhttp://d.io/e\nhttps://f.g")},
        {QStringLiteral("HTTPS://X.COM/A WWW.Y.NET"), QStringLiteral("HTTPS://X.COM/A\nWWW.Y.NET")},
        {QStringLiteral("'http://q.com' \"http://r.com\"end"), QStringLiteral("http://q.com\nhttp://r.com")},
        {QStringLiteral("http://a.com http://a.com"), QStringLiteral("http://a.com\nhttp://a.com")},
        {QStringLiteral("wwww.x.com"), QStringLiteral("www.x.com")},
        {QStringLiteral("ftp://x.com http:// www. https:/x"), QString()},
        {QStringLiteral("x=https://a.b/?q=1&r=2#h\u3000next"), QStringLiteral("https://a.b/?q=1&r=2#h")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractUrls(c.input), c.expected) << ::testing::PrintToString(c);
}

TEST(DeveloperTransformsTest, ExtractEmails) {
    const QList<Case> cases = {
        {QStringLiteral("Mail ann@example.com, bob.smith+tag@mail.co.uk."),
         QStringLiteral("ann@example.com\nbob.smith+tag@mail.co.uk")},
        {QStringLiteral("a@b.c user@localhost"), QString()},
        {QStringLiteral("x@y.com.z"), QStringLiteral("x@y.com")},
        {QStringLiteral("a@b@c.com"), QStringLiteral("b@c.com")},
        {QStringLiteral("<first_last%1@sub-domain.example.museum>"),
         QStringLiteral("first_last%1@sub-domain.example.museum")},
        {QStringLiteral("a@b.com1 c@d.io"), QStringLiteral("a@b.com\nc@d.io")},
        {QStringLiteral("dup@x.io dup@x.io"), QStringLiteral("dup@x.io\ndup@x.io")},
        {QString::fromUtf8("jörg@x.de"), QStringLiteral("rg@x.de")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractEmails(c.input), c.expected) << ::testing::PrintToString(c);
}

TEST(DeveloperTransformsTest, ParseCsv) {
    struct CsvCase {
        QString input;
        QList<QStringList> rows;
    };
    // LF, CR LF and a lone CR all end a row, and a final line break adds none. A quote may open in
    // the middle of a field, so a"b,c"d is the one field ab,cd, and an unclosed quote runs to the
    // end of the text. Spaces are kept. A blank line in the middle gives a row with one empty
    // field, but a last row holding nothing except an empty quoted field is dropped.
    const QList<CsvCase> cases = {
        {QStringLiteral("a,b\n1,2\n"), {{"a", "b"}, {"1", "2"}}},
        {QStringLiteral("a,b\r\n1,2\r3,4"), {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {QStringLiteral("\"x,y\",\"say \"\"hi\"\"\""), {{"x,y", "say \"hi\""}}},
        {QStringLiteral("\"multi\nline\",z"), {{"multi\nline", "z"}}},
        {QStringLiteral("a\"b,c\"d"), {{"ab,cd"}}},
        {QStringLiteral(",\n\n a ,"), {{"", ""}, {""}, {" a ", ""}}},
        {QStringLiteral("\"open, to the end\n"), {{"open, to the end\n"}}},
        {QStringLiteral("a\n\"\""), {{"a"}}},
        {QString(), {}},
    };
    for (const CsvCase& c : cases)
        EXPECT_EQ(parseCsv(c.input), c.rows) << c.input.toStdString();
}

TEST(DeveloperTransformsTest, CsvToJson) {
    // The blank line yields no object, and the cell beyond the last header is dropped.
    EXPECT_EQ(csvToJson(QStringLiteral("name,city\nAnn,Oslo\n\nBob,Rome,extra\n")).text,
              QStringLiteral("[\n  {\n    \"name\": \"Ann\",\n    \"city\": \"Oslo\"\n  },\n"
                             "  {\n    \"name\": \"Bob\",\n    \"city\": \"Rome\"\n  }\n]"));
    // A short row is filled up with empty strings, and values stay strings: the 7 is written in
    // quotes.
    EXPECT_EQ(csvToJson(QStringLiteral("q,n\n\"a, b\",\"say \"\"hi\"\"\"\n7")).text,
              QStringLiteral("[\n  {\n    \"q\": \"a, b\",\n    \"n\": \"say \\\"hi\\\"\"\n  },\n"
                             "  {\n    \"q\": \"7\",\n    \"n\": \"\"\n  }\n]"));
    // A repeated header keeps its first place and takes its last column.
    EXPECT_EQ(csvToJson(QStringLiteral("a,b,a\n1,2,3\n4,5")).text,
              QStringLiteral("[\n  {\n    \"a\": \"3\",\n    \"b\": \"2\"\n  },\n"
                             "  {\n    \"a\": \"\",\n    \"b\": \"5\"\n  }\n]"));
    // Without a data row the result is an empty array, not an error. Blank lines after the header
    // do not count as data.
    for (const QString& empty :
         {QString(), QStringLiteral(" \n\t "), QStringLiteral("only,header"), QStringLiteral("h\n\n\n")})
        EXPECT_EQ(csvToJson(empty).text, QStringLiteral("[]")) << empty.toStdString();
}

TEST(DeveloperTransformsTest, JsonToCsv) {
    // Columns are the union of all keys in order of first appearance. The element 5 is not an
    // object but still takes a row, here with two empty cells.
    EXPECT_EQ(jsonToCsv(QStringLiteral("[{\"a\":1},{\"b\":\"x,y\"},5]")).text, QStringLiteral("a,b\n1,\n,\"x,y\"\n,"));
    // Null becomes an empty cell, and a nested value becomes compact JSON. Since that JSON holds
    // commas and quotes, it is quoted as a cell and its inner quotes are doubled.
    EXPECT_EQ(jsonToCsv(QStringLiteral("[{\"n\":2.5,\"t\":true,\"z\":null,\"l\":[1,{\"k\":\"v\"}],"
                                       "\"q\":\"say \\\"hi\\\"\\nbye\",\"d\":1e2}]"))
                  .text,
              QStringLiteral("n,t,z,l,q,d\n2.5,true,,\"[1,{\"\"k\"\":\"\"v\"\"}]\",\"say \"\"hi\"\"\nbye\",100.0"));
    // Headers follow the same quoting rule as cells, and a lone carriage return is enough to need
    // quotes.
    EXPECT_EQ(jsonToCsv(QStringLiteral("[{\"a,b\":\"\\r\"}]")).text, QStringLiteral("\"a,b\"\n\"\r\""));
    EXPECT_EQ(jsonToCsv(QStringLiteral("[]")).text, QString());
    EXPECT_EQ(jsonToCsv(QStringLiteral("[{\"a\":1,\"a\":2}]")).text, QStringLiteral("a\n2"));
    // This parses as JSON, so the message is about the shape. The unclosed array further down gets
    // the invalid input message instead.
    EXPECT_EQ(jsonToCsv(QStringLiteral("{\"a\":1}")), LocalResult::failure(kNotArrayOfObjects));
    EXPECT_EQ(jsonToCsv(QStringLiteral("\"text\"")), LocalResult::failure(kNotArrayOfObjects));
    EXPECT_EQ(jsonToCsv(QStringLiteral("[{\"a\":1}")), LocalResult::failure(kInvalidJson));
}

TEST(DeveloperTransformsTest, CsvAndJsonRoundTrip) {
    // The text has to be in the form the writer produces for the round trip to be exact: quotes
    // just where needed, LF row ends, no blank rows and no final line break.
    const QString csv = QStringLiteral("name,note\nAnn,\"a, b\"\nBob,\"say \"\"hi\"\"\nthere\"");
    EXPECT_EQ(jsonToCsv(csvToJson(csv).text), LocalResult::success(csv));
}

namespace {

// Every object brings its own key, so n small objects need n columns and n rows. A count of 3
// gives keys k0, k1 and k2 and nine cells, which makes the table grow with the square of the
// input.
QString distinctKeyObjects(int count) {
    QStringList objects;
    for (int i = 0; i < count; ++i)
        objects << QStringLiteral("{\"k%1\":1}").arg(i);
    return u'[' + objects.join(u',') + u']';
}

// Each row has a single cell and the missing ones are filled in, so short input asks for rows
// times columns members. With 2,000 columns and 1,000 rows that is 2 million.
QString wideCsv(int columns, int rows) {
    QStringList header;
    for (int i = 0; i < columns; ++i)
        header << QStringLiteral("c%1").arg(i);
    return header.join(u',') + u'\n' + QStringLiteral("x\n").repeated(rows);
}

} // namespace

TEST(DeveloperTransformsTest, LimitsGiveClearFailuresInsteadOfBlowingUp) {
    const LocalResult tooDeep = LocalResult::failure(transform_limits::jsonTooDeepText());
    const LocalResult tooLarge = LocalResult::failure(transform_limits::outputTooLargeText());
    const int depth = transform_limits::kMaxJsonDepth;
    EXPECT_EQ(tooDeep.text, QStringLiteral("[Error: JSON nested deeper than 10000 levels]"));
    // These brackets are never closed, and {{ is not even valid JSON, yet the depth message must
    // win over the invalid input one.
    EXPECT_EQ(jsonFormat(QString(depth + 1, u'[')), tooDeep);
    EXPECT_EQ(jsonMinify(QString(depth + 1, u'{')), tooDeep);
    EXPECT_EQ(jsonToCsv(QString(depth + 1, u'[') + QString(depth + 1, u']')), tooDeep);
    // At the limit the compact form is fine; indenting it would take about
    // 100 million characters.
    const QString deepest = QString(depth, u'[') + QString(depth, u']');
    EXPECT_EQ(jsonMinify(deepest), LocalResult::success(deepest));
    // The same text passes the depth limit and fails on output size, so the two limits are checked
    // separately.
    EXPECT_EQ(jsonFormat(deepest), tooLarge);
    // Rows times columns: 5,000 rows of 5,000 cells; 2,000 rows of 2,000 members.
    EXPECT_EQ(jsonToCsv(distinctKeyObjects(5000)), tooLarge);
    EXPECT_EQ(csvToJson(wideCsv(2000, 1000)), tooLarge);
    // The same shapes at a sensible size still work.
    EXPECT_FALSE(jsonToCsv(distinctKeyObjects(200)).failed);
    // 100 rows of 200 members, 20,000 in all, stay within the limit.
    EXPECT_FALSE(csvToJson(wideCsv(200, 100)).failed);
}

TEST(DeveloperTransformsTest, NumbersNoDoubleHoldsAreWrittenAsTheyWere) {
    // 1e400 would overflow a double to infinity, 1e-400 would sink to zero, and the long fraction
    // has more digits than a double keeps. The integer is 2^64, one above the largest unsigned
    // 64-bit value. These keep their original text, while 1e2 fits and is normalised to 100.0.
    EXPECT_EQ(jsonFormat(QStringLiteral("[1e400,18446744073709551616,1e-400,0.1000000000000000000001,1e2]")).text,
              QStringLiteral("[\n  1e400,\n  18446744073709551616,\n  1e-400,\n  0.1000000000000000000001,\n"
                             "  100.0\n]"));
    // The original spelling must also survive in a plain cell and inside a nested array. That
    // array has no comma or quote, so its cell stays unquoted.
    EXPECT_EQ(jsonToCsv(QStringLiteral("[{\"n\":18446744073709551616,\"m\":[1e400]}]")),
              LocalResult::success(QStringLiteral("n,m\n18446744073709551616,[1e400]")));
}
