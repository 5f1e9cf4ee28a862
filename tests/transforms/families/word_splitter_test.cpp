/*
 * Checks the splitting of identifiers and prose into lower-case words, and the case mapping that
 * appends to an existing string. A table of inputs drives splitIntoWords, and a further test holds
 * forEachWord, which hands words to a callback, to the same result. The append functions are
 * compared with ecmaToLower and ecmaToUpper, including letters whose mapping changes the length or
 * depends on the neighbours.
 */
#include "transforms/families/word_splitter.h"

#include "core/utils/ecma_text.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    QString input;
    QStringList words;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the input of
// a case in its messages.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.input.toStdString();
}

class SplitIntoWords : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitIntoWords, GivesLowerCaseWords) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitIntoWords(c.input), c.words);
}

// Shared by the cases that differ only in how the three words are joined and capitalised.
const QStringList kGetUserProfile = {QStringLiteral("get"), QStringLiteral("user"), QStringLiteral("profile")};

// A capital after a small letter or a digit starts a word: "page2Title" gives "page2" and "title".
// In a run of capitals the last one belongs to the next word if a small letter follows, so
// "XMLParser" splits before the P, while the run in "userID" stays whole. By the same rule the A
// in the ß case joins the ß, and the E after it starts a new word. The Greek case ends in the
// final sigma U+03C2, which comes out only when the word is lower-cased with regard to its
// context.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitIntoWords,
    testing::Values(
        // Every identifier style and prose spell the same words.
        SplitCase{QStringLiteral("getUserProfile"), kGetUserProfile},
        SplitCase{QStringLiteral("GetUserProfile"), kGetUserProfile},
        SplitCase{QStringLiteral("get_user_profile"), kGetUserProfile},
        SplitCase{QStringLiteral("get-user-profile"), kGetUserProfile},
        SplitCase{QStringLiteral("Get User Profile"), kGetUserProfile},
        SplitCase{QStringLiteral("get.user.profile"), kGetUserProfile},
        SplitCase{QStringLiteral("GET_USER_PROFILE"), kGetUserProfile},
        SplitCase{QStringLiteral("  get__user -. profile\n"), kGetUserProfile},
        // Runs of capitals.
        SplitCase{QStringLiteral("XMLParserFactory"),
                  {QStringLiteral("xml"), QStringLiteral("parser"), QStringLiteral("factory")}},
        SplitCase{QStringLiteral("HTMLParser"), {QStringLiteral("html"), QStringLiteral("parser")}},
        SplitCase{QStringLiteral("ABCDef"), {QStringLiteral("abc"), QStringLiteral("def")}},
        SplitCase{QStringLiteral("userID"), {QStringLiteral("user"), QStringLiteral("id")}},
        // Digits never start a word.
        SplitCase{QStringLiteral("version2Update"), {QStringLiteral("version2"), QStringLiteral("update")}},
        SplitCase{QStringLiteral("page2Title"), {QStringLiteral("page2"), QStringLiteral("title")}},
        SplitCase{QStringLiteral("2fast"), {QStringLiteral("2fast")}},
        // Line breaks separate like any whitespace.
        SplitCase{QStringLiteral("hello world\nfoo bar"),
                  {QStringLiteral("hello"), QStringLiteral("world"), QStringLiteral("foo"), QStringLiteral("bar")}},
        // Nothing but separators.
        SplitCase{QStringLiteral("---"), {}}, SplitCase{QStringLiteral(" \t\n "), {}}, SplitCase{QString(), {}},
        // Other punctuation stays inside its word.
        SplitCase{QStringLiteral("don't stop!"), {QStringLiteral("don't"), QStringLiteral("stop!")}},
        // Letters outside ASCII: full case mapping, and ECMAScript whitespace (U+00A0, U+3000).
        SplitCase{QString::fromUtf16(u"\u00C9t\u00E9Fran\u00E7ais"),
                  {QString::fromUtf16(u"\u00E9t\u00E9"), QString::fromUtf16(u"fran\u00E7ais")}},
        SplitCase{QString::fromUtf16(u"a\u00A0b\u3000c"),
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        SplitCase{QString::fromUtf16(u"\u039F\u0394\u039F\u03A3"), {QString::fromUtf16(u"\u03BF\u03B4\u03BF\u03C2")}},
        // 'ß' is a small letter (it upper-cases to "SS"): capitals around it split as around any small letter.
        SplitCase{QString::fromUtf16(u"STRA\u00DFE"),
                  {QStringLiteral("str"), QString::fromUtf16(u"a\u00DF"), QStringLiteral("e")}},
        // Emoji have no case: the surrogate pair stays within its word.
        SplitCase{QString::fromUtf16(u"go\U0001F600Now"),
                  {QString::fromUtf16(u"go\U0001F600"), QStringLiteral("now")}}));

TEST(ForEachWord, VisitsTheSameWordsAsTheList) {
    // Mixes the kinds of boundary in one text: a small letter before a capital, a run of capitals,
    // an underscore, a hyphen, a space, and the dot that parts "v2" from "0".
    const QString text = QStringLiteral("parseHTTPResponse_fast-path v2.0");
    QStringList visited;
    // A QStringView does not own its characters, so each word is copied before it is kept.
    forEachWord(text, [&](QStringView word) { visited.append(word.toString()); });
    EXPECT_EQ(visited, splitIntoWords(text));
    // The literal list is needed too, as the two functions could otherwise agree on a wrong
    // result.
    EXPECT_EQ(visited,
              (QStringList{QStringLiteral("parse"), QStringLiteral("http"), QStringLiteral("response"),
                           QStringLiteral("fast"), QStringLiteral("path"), QStringLiteral("v2"), QStringLiteral("0")}));
}

TEST(CaseMapping, AppendsTheFullMappingOfTheWholeText) {
    // Mapping one code unit at a time would fail on several of these. In the sixth sample U+01C5
    // is a title-case letter that changes in both directions, and the Kelvin sign U+212A
    // lower-cases to a plain k.
    const QString samples[] = {
        QStringLiteral("Hello, World 123"),
        QString::fromUtf16(u"stra\u00DFe \uFB00 \u0149"),             // ß, ligature ff and ŉ grow when upper-cased
        QString::fromUtf16(u"\u0130stanbul"),                         // İ lower-cases to i + combining dot
        QString::fromUtf16(u"\u039F\u0394\u039F\u03A3 \u03A3\u0391"), // final sigma depends on neighbours
        QString::fromUtf16(u"\U00010400\U00010428 x"),                // surrogate pairs
        QString::fromUtf16(u"\u01C5 \u212A \u00C9t\u00E9"),
        QString(),
    };
    for (const QString& sample : samples) {
        SCOPED_TRACE(sample.toStdString());
        // The leading ">" shows that the function appends and leaves existing text in place.
        QString lower = QStringLiteral(">");
        appendLowerCased(lower, sample);
        EXPECT_EQ(lower, QStringLiteral(">") + ecmaToLower(sample));
        QString upper = QStringLiteral(">");
        appendUpperCased(upper, sample);
        EXPECT_EQ(upper, QStringLiteral(">") + ecmaToUpper(sample));
    }
}

TEST(CaseMapping, KeepsLoneSurrogates) {
    // The x keeps the high surrogate before it and the low surrogate after it from forming a pair.
    // Both must pass through unchanged, while the real pair and the letters around them are still
    // mapped.
    const QString text = QString::fromUtf16(u"\U00010428\xD801x\xDC00\u00E9");
    QString upper;
    appendUpperCased(upper, text);
    EXPECT_EQ(upper, QString::fromUtf16(u"\U00010400\xD801X\xDC00\u00C9"));
    QString lower;
    // The way back has to restore the starting text exactly, lone surrogates included.
    appendLowerCased(lower, QString::fromUtf16(u"\U00010400\xD801X\xDC00\u00C9"));
    EXPECT_EQ(lower, text);
}

} // namespace
