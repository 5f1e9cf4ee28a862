/*
 * Checks five pairs of text encoders and decoders: Base64, URL, HTML entities, JSON strings and
 * Unicode escapes. The first test fixes the published list and runs a sample through each entry. A
 * table test for each function then covers its edge cases, with decoders that can fail compared as
 * LocalResult values, so success and failure cannot be confused. The closing tests run text
 * through each pair and back, and compare long output with Qt's own encoders.
 */
#include "transforms/families/encoding_transforms.h"

#include "support/local_result_printer.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace encoding_transform;

namespace {

const QString kBase64Error = QStringLiteral("[Error: invalid Base64 input]");
const QString kUrlError = QStringLiteral("[Error: invalid URL-encoded input]");
const QString kInvalidJsonString = QStringLiteral("[Error: invalid JSON string]");
const QString kUnicodeError = QStringLiteral("[Error: invalid Unicode escape]");

// The decoders' tables list the expected text; an error text there means the
// decoder must report a failure, anything else a success.
LocalResult expectedResult(const QString& expected) {
    // The match is on the whole text, so a case cannot use one of these messages as the text of a
    // successful decode.
    const bool error = expected == kBase64Error || expected == kUrlError || expected == kInvalidJsonString ||
                       expected == QStringLiteral("[Error: not a JSON string]") || expected == kUnicodeError;
    return error ? LocalResult::failure(expected) : LocalResult::success(expected);
}

// Outside the basic plane, so it takes a surrogate pair (D83D DE00) in a QString and four bytes in
// UTF-8. That makes it a good probe for code that works unit by unit.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600

struct Case {
    QString input;
    QString expected;
};

// Has to share the namespace of Case for GoogleTest to find it. An unpaired surrogate has no UTF-8
// form, so the printed text cannot show it faithfully.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.input.toStdString() << "\" -> \"" << c.expected.toStdString() << '"';
}

// A QString does not check its UTF-16, so this yields deliberately broken text for the cases that
// need an unpaired surrogate.
QString lone(char16_t unit) {
    return QString(QChar(unit));
}

// Lengths zero to three go through every Base64 padding. Two things must stay out of this list:
// unpaired surrogates, which UTF-8 cannot carry, and a literal backslash-u escape, which
// unicodeEscape leaves alone and unicodeUnescape would then turn into a character.
const QStringList kRoundTripTexts = {
    QString(),
    QStringLiteral("a"),
    QStringLiteral("ab"),
    QStringLiteral("abc"),
    QString::fromUtf8("héllo wörld"),
    QStringLiteral("Tom & Jerry's <b>\"show\"</b> &amp; more"),
    QString::fromUtf8("line one\nline two\r\n\ttabbed \\ back/slash \x01\x1f"),
    QString::fromUtf8("日本語 ") + kEmoji + QStringLiteral(" ~*'()!-_."),
};

} // namespace

TEST(EncodingTransformsTest, FamilyListsTheTenTransformsInOrder) {
    struct Expected {
        const char* id;
        const char* name;
        const char* description;
        QStringList keywords;
    };
    const QList<Expected> expected = {
        {"encoding.base64_encode", "Base64 Encode", "Encode text to Base64", {"base64", "encode", "b64"}},
        {"encoding.base64_decode",
         "Base64 Decode",
         "Decode Base64 text back to plain text",
         {"base64", "decode", "b64"}},
        {"encoding.url_encode",
         "URL Encode",
         "Percent-encode text for safe use in a URL",
         {"url", "percent", "encode", "uri", "escape"}},
        {"encoding.url_decode",
         "URL Decode",
         "Decode percent-encoded URL text back to plain text",
         {"url", "percent", "decode", "uri", "unescape"}},
        {"encoding.html_encode",
         "HTML Entity Encode",
         "Escape &, <, >, \" and ' as HTML entities",
         {"html", "entity", "encode", "escape", "ampersand"}},
        {"encoding.html_decode",
         "HTML Entity Decode",
         "Decode HTML entities back to plain characters",
         {"html", "entity", "decode", "unescape"}},
        {"encoding.json_escape",
         "JSON String Escape",
         "Escape text for use inside a JSON string (no surrounding quotes)",
         {"json", "escape", "string", "quote"}},
        {"encoding.json_unescape",
         "JSON String Unescape",
         "Decode a JSON-escaped string back to plain text",
         {"json", "unescape", "string", "decode"}},
        {"encoding.unicode_escape",
         "Unicode Escape",
         "Escape non-ASCII characters as \\uXXXX sequences",
         {"unicode", "escape", "\\u", "codepoint"}},
        {"encoding.unicode_unescape",
         "Unicode Unescape",
         "Convert \\uXXXX (and \\u{...}) sequences back to characters",
         {"unicode", "unescape", "\\u", "decode"}},
    };
    const QList<TransformDefinition>& family = encodingTransforms();
    // Fatal, because the loop reads the expected list at the same index.
    ASSERT_EQ(family.size(), expected.size());
    for (qsizetype i = 0; i < family.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        const TransformDefinition& transform = family[i];
        EXPECT_EQ(transform.id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(transform.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(transform.description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(transform.keywords, expected[i].keywords);
        EXPECT_EQ(transform.category, TransformCategory::encoding);
        EXPECT_FALSE(transform.isAi);
        EXPECT_EQ(transform.tier, ModelTier::standard);
        EXPECT_FALSE(transform.requiresArgument);
        // Must stop the test when empty, as the samples after the loop call it.
        ASSERT_TRUE(transform.apply);
        // A local transform has no prompt to offer.
        EXPECT_FALSE(transform.buildSystemPrompt().has_value());
    }
    // The table wires each id to its own function.
    EXPECT_EQ(family[0].apply(QString::fromUtf8("héllo")).text, QStringLiteral("aMOpbGxv"));
    // Even positions encode and odd ones decode. Each decoder gets the output of the encoder
    // before it, so a swapped pair shows up.
    EXPECT_EQ(family[1].apply(QStringLiteral("aMOpbGxv")).text, QString::fromUtf8("héllo"));
    EXPECT_EQ(family[2].apply(QStringLiteral("a b")).text, QStringLiteral("a%20b"));
    EXPECT_EQ(family[3].apply(QStringLiteral("a%20b")).text, QStringLiteral("a b"));
    EXPECT_EQ(family[4].apply(QStringLiteral("<")).text, QStringLiteral("&lt;"));
    EXPECT_EQ(family[5].apply(QStringLiteral("&lt;")).text, QStringLiteral("<"));
    EXPECT_EQ(family[6].apply(QStringLiteral("\"")).text, QStringLiteral("\\\""));
    EXPECT_EQ(family[7].apply(QStringLiteral("\\\"")).text, QStringLiteral("\""));
    EXPECT_EQ(family[8].apply(QString::fromUtf8("é")).text, QStringLiteral("\\u00e9"));
    EXPECT_EQ(family[9].apply(QStringLiteral("\\u00e9")).text, QString::fromUtf8("é"));
}

TEST(EncodingTransformsTest, Base64Encode) {
    // One, two and three input bytes give two, one and no padding signs. The run of question marks
    // and tildes yields both a slash and a plus, which pins the standard alphabet rather than the
    // URL-safe one.
    const QList<Case> cases = {
        {QString::fromUtf8("héllo"), QStringLiteral("aMOpbGxv")},
        {QString(), QString()},
        {QStringLiteral("f"), QStringLiteral("Zg==")},
        {QStringLiteral("fo"), QStringLiteral("Zm8=")},
        {QStringLiteral("foo"), QStringLiteral("Zm9v")},
        {QStringLiteral("?>?~~~"), QStringLiteral("Pz4/fn5+")},
        {kEmoji, QStringLiteral("8J+YgA==")},
        // An unpaired surrogate is encoded as U+FFFD rather than dropped.
        {lone(0xD800), QStringLiteral("77+9")},
        {QStringLiteral("a\nb"), QStringLiteral("YQpi")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64Encode(c.input), c.expected) << ::testing::PrintToString(c);
    // 1,000 bytes make 334 groups of three, the last one incomplete, at four characters each:
    // 1,336. Line breaks would raise that number.
    EXPECT_EQ(base64Encode(QString(1000, u'x')).size(), 1336) << "no line breaks in long output";
}

TEST(EncodingTransformsTest, Base64Decode) {
    // Whitespace is trimmed at the ends but is an error inside. Either alphabet is accepted, while
    // the padding must be complete and may stand only at the very end, so two padded blocks in a
    // row fail. The decoded bytes must then be strict UTF-8, and anything malformed is an error,
    // not a replacement character.
    const QList<Case> cases = {
        {QStringLiteral("aMOpbGxv"), QString::fromUtf8("héllo")},
        {QStringLiteral("aMOpbGxv\n"), QString::fromUtf8("héllo")},
        {QStringLiteral("  \taMOpbGxv\r\n "), QString::fromUtf8("héllo")},
        {QStringLiteral("Pz4/fn5+"), QStringLiteral("?>?~~~")},
        {QStringLiteral("Pz4_fn5-"), QStringLiteral("?>?~~~")}, // URL-safe alphabet
        {QStringLiteral("Zm8="), QStringLiteral("fo")},
        {QStringLiteral("8J+YgA=="), kEmoji},
        {QString(), QString()},
        {QStringLiteral("77u/YQ=="), QString(QChar(0xFEFF)) + u'a'}, // a byte order mark is kept
        {QStringLiteral("aGVsbG8"), kBase64Error},                   // missing padding
        {QStringLiteral("aGVs\nbG8="), kBase64Error},                // broken over lines
        {QStringLiteral("aGVs bG8="), kBase64Error},
        {QStringLiteral("aGVsbG8*"), kBase64Error},
        {QStringLiteral("aG=sbG8="), kBase64Error}, // padding in the middle
        {QStringLiteral("a==="), kBase64Error},
        {QStringLiteral("===="), kBase64Error},
        {QStringLiteral("Zg==Zg=="), kBase64Error},
        {QString::fromUtf8("aMOpbGx\xC3\xA9"), kBase64Error}, // non-ASCII character
        {QStringLiteral("/w=="), kBase64Error},               // 0xFF is no UTF-8
        {QStringLiteral("wK8="), kBase64Error},               // overlong "/"
        {QStringLiteral("7aCA"), kBase64Error},               // encoded surrogate
        {QStringLiteral("w6=="), kBase64Error},               // truncated sequence (0xC3 alone)
    };
    for (const Case& c : cases)
        EXPECT_EQ(base64Decode(c.input), expectedResult(c.expected)) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, UrlEncode) {
    // The characters left as they are match those of JavaScript's encodeURIComponent. Everything
    // else is written as its UTF-8 bytes in upper-case hex, so the euro sign becomes three
    // escapes. A space becomes %20 and never a plus.
    const QList<Case> cases = {
        {QStringLiteral("a b&c/d"), QStringLiteral("a%20b%26c%2Fd")},
        {QStringLiteral("AZaz09-_.!~*'()"), QStringLiteral("AZaz09-_.!~*'()")},
        {QString::fromUtf8("€"), QStringLiteral("%E2%82%AC")},
        {QStringLiteral("a+b=c?d#e%f"), QStringLiteral("a%2Bb%3Dc%3Fd%23e%25f")},
        {QStringLiteral("\n\t"), QStringLiteral("%0A%09")},
        {kEmoji, QStringLiteral("%F0%9F%98%80")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(urlEncode(c.input), c.expected) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, UrlDecode) {
    // A plus stays a plus, because this is percent decoding and not form decoding. Hex digits may
    // be in either case. A percent sign without two hex digits after it fails, and so does a raw
    // character outside ASCII, even beside valid escapes. The bytes must form strict UTF-8: %C0%AF
    // is an overlong slash and %ED%A0%80 an encoded surrogate.
    const QList<Case> cases = {
        {QStringLiteral("%E2%82%AC"), QString::fromUtf8("€")},
        {QStringLiteral("%e2%82%ac"), QString::fromUtf8("€")},
        {QStringLiteral("a%20b%26c%2Fd"), QStringLiteral("a b&c/d")},
        {QStringLiteral("a+b"), QStringLiteral("a+b")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
        {QStringLiteral("100%"), kUrlError},
        {QStringLiteral("%4"), kUrlError},
        {QStringLiteral("%zz"), kUrlError},
        {QString::fromUtf8("café%20au%20lait"), kUrlError},
        {QStringLiteral("%C3"), kUrlError},
        {QStringLiteral("%C0%AF"), kUrlError},
        {QStringLiteral("%ED%A0%80"), kUrlError},
        {QStringLiteral("%F4%90%80%80"), kUrlError}, // above U+10FFFF
        {QStringLiteral("%FF"), kUrlError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(urlDecode(c.input), expectedResult(c.expected)) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, HtmlEncode) {
    // The apostrophe becomes a numeric reference, while the other four characters get named ones.
    EXPECT_EQ(htmlEncode(QStringLiteral("<a href=\"x\">Tom & Jerry's</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;"));
    // Existing entities get no special treatment: the ampersand is escaped again, so that decoding
    // gives back the literal text.
    EXPECT_EQ(htmlEncode(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
    // Characters outside ASCII pass through unchanged.
    EXPECT_EQ(htmlEncode(QString::fromUtf8("naïve ") + kEmoji), QString::fromUtf8("naïve ") + kEmoji);
}

TEST(EncodingTransformsTest, HtmlDecode) {
    // Numeric references are resolved before named ones, so &#38;lt; first becomes &lt; and then
    // <. An ampersand that comes from &amp; starts no new entity, which is why &amp;lt; stops at
    // &lt;. Unknown names, references without a semicolon and code points above U+10FFFF stay as
    // they were written. The long run of nines must do so too, without wrapping round to some
    // valid value.
    const QList<Case> cases = {
        {QStringLiteral("&#65;&#x42;&lt;&amp;lt;"), QStringLiteral("AB<&lt;")},
        {QStringLiteral("&#99999999;"), QStringLiteral("&#99999999;")},
        {QStringLiteral("&#99999999999999999999999;"), QStringLiteral("&#99999999999999999999999;")},
        {QStringLiteral("&#x110000;"), QStringLiteral("&#x110000;")},
        {QStringLiteral("&#38;lt;"), QStringLiteral("<")},
        {QStringLiteral("&#128512;&#X1F600;&#x1f600;"), kEmoji + kEmoji + kEmoji},
        {QStringLiteral("&#00065;"), QStringLiteral("A")},
        {QStringLiteral("&quot;&apos;&gt;"), QStringLiteral("\"'>")},
        {QStringLiteral("a&nbsp;b"), QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b")},
        {QStringLiteral("&copy; &euro;"), QStringLiteral("&copy; &euro;")},
        {QStringLiteral("&#; &#x; &#12 &#xZ1;"), QStringLiteral("&#; &#x; &#12 &#xZ1;")},
        {QStringLiteral("&&#65;"), QStringLiteral("&A")},
        {QStringLiteral("&amp;amp;"), QStringLiteral("&amp;")},
        {QStringLiteral("x&"), QStringLiteral("x&")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(htmlDecode(c.input), c.expected) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, JsonStringEscape) {
    // Control characters without a short form get four lower-case hex digits, as with 0x0B. The
    // slash, 0x7F and U+2028 stay raw, which JSON allows. A proper surrogate pair is left as a
    // character, but an unpaired half is escaped, since raw it could not be written as UTF-8.
    const QList<Case> cases = {
        {QStringLiteral("say \"hi\"\nnext"), QStringLiteral("say \\\"hi\\\"\\nnext")},
        {QStringLiteral("back\\slash/slash"), QStringLiteral("back\\\\slash/slash")},
        {QString::fromUtf8("\b\t\n\f\r"), QStringLiteral("\\b\\t\\n\\f\\r")},
        {QString::fromUtf8("\x01\x0b\x1f\x7f"), QString::fromUtf8("\\u0001\\u000b\\u001f\x7f")},
        {QString(QChar(0)), QStringLiteral("\\u0000")},
        {QString::fromUtf8("é ") + kEmoji + QChar(0x2028), QString::fromUtf8("é ") + kEmoji + QChar(0x2028)},
        {lone(0xD800) + u'x' + lone(0xDFFF), QStringLiteral("\\ud800x\\udfff")},
        {kEmoji.right(1) + kEmoji.left(1), QStringLiteral("\\ude00\\ud83d")}, // reversed pair: both unpaired
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonStringEscape(c.input), c.expected) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, JsonStringUnescape) {
    // The surrounding quotes are optional, but they count only as a pair: a single quote on its
    // own is an error, as is an unescaped one inside. Raw control characters such as the tab are
    // rejected because JSON requires them to be escaped. An escape for half a surrogate pair is
    // accepted and gives a string with that lone unit.
    const QList<Case> cases = {
        {QStringLiteral("say \\\"hi\\\"\\nnext"), QStringLiteral("say \"hi\"\nnext")},
        {QStringLiteral("\"quoted \\u00e9\\t\""), QString::fromUtf8("quoted é\t")},
        {QStringLiteral("\\/\\b\\f\\r"), QString::fromUtf8("/\b\f\r")},
        {QStringLiteral("\\ud83d\\ude00"), kEmoji},
        {QStringLiteral("\\ud800"), lone(0xD800)},
        {QStringLiteral("\"\""), QString()},
        {QString(), QString()},
        {QStringLiteral("\"a\"b\""), kInvalidJsonString},
        {QStringLiteral("a\"b"), kInvalidJsonString},
        {QStringLiteral("\""), kInvalidJsonString},
        {QStringLiteral("\\x41"), kInvalidJsonString},
        {QStringLiteral("\\u12"), kInvalidJsonString},
        {QStringLiteral("trailing\\"), kInvalidJsonString},
        {QStringLiteral("raw\ttab"), kInvalidJsonString},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonStringUnescape(c.input), expectedResult(c.expected)) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, UnicodeEscape) {
    // The border lies between 0x7F, which stays, and 0x80, which is escaped. Escapes are written
    // per UTF-16 unit, so the emoji takes two. A backslash already in the text is not escaped, so
    // this encoding is ambiguous for text that holds such sequences itself.
    const QList<Case> cases = {
        {QString::fromUtf8("é"), QStringLiteral("\\u00e9")},
        {kEmoji, QStringLiteral("\\ud83d\\ude00")},
        {QString::fromUtf8("a\x7f\xc2\x80z"), QString::fromUtf8("a\x7f\\u0080z")},
        {QString::fromUtf8("日"), QStringLiteral("\\u65e5")},
        {QString(QChar(0xFFFF)), QStringLiteral("\\uffff")},
        {QStringLiteral("plain \\u text"), QStringLiteral("plain \\u text")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unicodeEscape(c.input), c.expected) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, UnicodeUnescape) {
    const QList<Case> cases = {
        {QStringLiteral("\\u00e9"), QString::fromUtf8("é")},
        {QStringLiteral("\\u00E9"), QString::fromUtf8("é")},
        {QStringLiteral("\\ud83d\\ude00"), kEmoji},
        {QStringLiteral("\\u{1F600}"), kEmoji},
        {QStringLiteral("\\u{e9}\\u{0000041}"), QString::fromUtf8("éA")},
        {QStringLiteral("\\u{10FFFF}"), QString::fromUcs4(U"\U0010FFFF")},
        {QStringLiteral("\\u00e9f"), QString::fromUtf8("éf")},
        {QStringLiteral("\\x41 \\u12 \\u{} \\u{xyz} \\U0041"), QStringLiteral("\\x41 \\u12 \\u{} \\u{xyz} \\U0041")},
        {QStringLiteral("\\u{5C}u0041"), QStringLiteral("A")}, // braced escapes are read first
        {QStringLiteral("\\\\u0041"), QStringLiteral("\\A")},
        {QStringLiteral("end\\"), QStringLiteral("end\\")},
        {QStringLiteral("\\u{110000}"), kUnicodeError},
        {QStringLiteral("ok \\u0041 \\u{FFFFFFFFFFFFFFFFFFFFFF}"), kUnicodeError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unicodeUnescape(c.input), expectedResult(c.expected)) << ::testing::PrintToString(c);
}

TEST(EncodingTransformsTest, DecodersInvertEncoders) {
    for (const QString& text : kRoundTripTexts) {
        // Names the text in a failure message, since the five checks below look the same for every
        // entry.
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(base64Decode(base64Encode(text)), LocalResult::success(text));
        EXPECT_EQ(urlDecode(urlEncode(text)), LocalResult::success(text));
        // The HTML functions return plain text: a sequence that cannot be decoded is left alone,
        // so there is no failure to report.
        EXPECT_EQ(htmlDecode(htmlEncode(text)), text);
        EXPECT_EQ(jsonStringUnescape(jsonStringEscape(text)), LocalResult::success(text));
        EXPECT_EQ(unicodeUnescape(unicodeEscape(text)), LocalResult::success(text));
    }
    // Unpaired surrogates survive the escapes that can represent them.
    const QString broken = QStringLiteral("x") + lone(0xDC00) + lone(0xD800);
    // The low half stands before the high half, so the two do not form a pair. Base64 and URL
    // encoding are left out because they go through UTF-8.
    EXPECT_EQ(jsonStringUnescape(jsonStringEscape(broken)), LocalResult::success(broken));
    EXPECT_EQ(unicodeUnescape(unicodeEscape(broken)), LocalResult::success(broken));
}

TEST(EncodingTransformsTest, LargeTextsMatchQtsOwnEncoders) {
    // Long enough to be encoded in several blocks, with pairs, two- and
    // three-byte characters landing on every offset around block borders.
    QString text;
    const QStringList pieces = {QStringLiteral("ab"), QString::fromUtf8("é"), kEmoji, QString::fromUtf8("日"),
                                QStringLiteral(" -_.!~*'()+/=%")};
    // The index pairs run 0-0, 1-2, 2-4, 3-1 and 4-3 and then repeat, so neighbours vary in byte
    // length. Such a round adds 40 UTF-16 units or 50 UTF-8 bytes, and 1,750 rounds reach the
    // 70,000 units.
    for (int i = 0; text.size() < 70000; ++i)
        text += pieces[i % pieces.size()] + pieces[(i * 7) % pieces.size()];
    const QByteArray utf8 = text.toUtf8();
    // Qt's default is also the standard alphabet with padding and without line breaks, so the two
    // outputs can be compared directly.
    EXPECT_EQ(base64Encode(text), QString::fromLatin1(utf8.toBase64()));
    // Qt leaves letters, digits and -._~ alone by itself. The argument adds the remaining
    // characters that urlEncode keeps.
    EXPECT_EQ(urlEncode(text), QString::fromLatin1(utf8.toPercentEncoding("!~*'()")));
    EXPECT_EQ(base64Decode(base64Encode(text)), LocalResult::success(text));
    EXPECT_EQ(urlDecode(urlEncode(text)), LocalResult::success(text));
    EXPECT_EQ(unicodeUnescape(unicodeEscape(text)), LocalResult::success(text));
    // Of the five characters HTML encoding replaces, this text contains just the apostrophe, so
    // the check is mainly about long runs copied unchanged between replacements.
    EXPECT_EQ(htmlDecode(htmlEncode(text)), text);
}
