/*
 * Checks the Markdown transforms that add or remove a heading hash and that strip markup, looking
 * them up by id in the catalogue. Tables of cases feed one parameterised test, a further test
 * compares stripping with a simple version built from regular expressions on random lines, and the
 * last one uses very long unclosed runs. A failed lookup gives an entry without an apply function,
 * which becomes a marker text, so a missing transform shows up as a failed comparison and not as a
 * crash.
 */
#include "transforms/families/markdown_transforms.h"

#include "support/printers.h"

#include "core/utils/ecma_text.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts.
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Returns a reference into the list that markdownTransforms() hands out, so that list has to
// outlive this call.
const TransformDefinition& transform(const QString& id) {
    for (const TransformDefinition& definition : markdownTransforms()) {
        if (definition.id == id)
            return definition;
    }
    // Records the failure and carries on, because the fatal GoogleTest macros cannot be used in a
    // function that returns a value.
    ADD_FAILURE() << "no transform " << id.toStdString();
    // Static, so the returned reference stays valid after the function ends.
    static const TransformDefinition none;
    return none;
}

// The marker text for an entry without apply matches no expected text in the tables, so such a
// case always fails its comparison.
QString run(const char* id, const QString& text) {
    const TransformDefinition& definition = transform(QString::fromUtf8(id));
    return definition.apply ? definition.apply(text).text : QStringLiteral("<no apply>");
}

// Carries the transform's id, so one test body can serve all of them. The id is a bare pointer,
// and GoogleTest keeps the cases until the tests run, so it must point to text that lives that
// long.
struct Case {
    const char* id;
    QString input;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.id << " on \"" << c.input.toStdString() << '"';
}

// An empty fixture that only ties the parameter type to the suites instantiated below; each of
// their rows becomes a test of its own.
class MarkdownTransformCase : public ::testing::TestWithParam<Case> {};

TEST_P(MarkdownTransformCase, GivesExpectedText) {
    const Case& c = GetParam();
    EXPECT_EQ(run(c.id, c.input), c.expected);
}

const char* const kIncrease = "markdown.heading_increase";
const char* const kDecrease = "markdown.heading_decrease";
const char* const kStrip = "markdown.strip";

// A heading needs one to six hashes followed by a blank, so "#" alone, "#hashtag" and seven hashes
// are left alone, as are lines indented by four spaces. Levels stop at 1 and 6: "###### Deep"
// cannot go deeper and "# Top" cannot go higher. Text after the hashes is kept to the last blank.
// A U+2028 inside the heading prevents the match just as a carriage return does.
INSTANTIATE_TEST_SUITE_P(
    HeadingShift, MarkdownTransformCase,
    ::testing::Values(
        Case{kIncrease, QStringLiteral("# Title"), QStringLiteral("## Title")},
        Case{kIncrease, QStringLiteral("###### Deep"), QStringLiteral("###### Deep")},
        Case{kIncrease, QStringLiteral("##### Five"), QStringLiteral("###### Five")},
        Case{kDecrease, QStringLiteral("# Top"), QStringLiteral("# Top")},
        Case{kDecrease, QStringLiteral("### Three  spaced "), QStringLiteral("## Three  spaced ")},
        Case{kIncrease, QStringLiteral("#hashtag"), QStringLiteral("#hashtag")},
        Case{kDecrease, QStringLiteral("##hashtag"), QStringLiteral("##hashtag")},
        Case{kIncrease, QStringLiteral("    # indented"), QStringLiteral("    # indented")},
        Case{kDecrease, QStringLiteral("    ## indented"), QStringLiteral("    ## indented")},
        Case{kDecrease, QStringLiteral("####### seven"), QStringLiteral("####### seven")},
        Case{kIncrease, QStringLiteral("#"), QStringLiteral("#")},
        // A blank alone after the hashes is still a heading.
        Case{kIncrease, QStringLiteral("## "), QStringLiteral("### ")},
        Case{kIncrease, QStringLiteral("intro\n# A\ntext\n## B\n"), QStringLiteral("intro\n## A\ntext\n### B\n")},
        Case{kDecrease, QStringLiteral("## A\n\n### B"), QStringLiteral("# A\n\n## B")},
        // Fenced blocks are left alone, fence lines included; any fence kind closes the block.
        Case{kIncrease, QStringLiteral("# A\n```\n# comment\n```\n# B"),
             QStringLiteral("## A\n```\n# comment\n```\n## B")},
        Case{kDecrease, QStringLiteral("## A\n  ~~~py\n## comment\n~~~\n## B"),
             QStringLiteral("# A\n  ~~~py\n## comment\n~~~\n# B")},
        Case{kIncrease, QStringLiteral("```\n# in\n~~~\n# out"), QStringLiteral("```\n# in\n~~~\n## out")},
        Case{kIncrease, QStringLiteral("``\n# not a fence"), QStringLiteral("``\n## not a fence")},
        // Windows line endings: the carriage return keeps every heading from matching.
        Case{kIncrease, QStringLiteral("# A\r\n## B\r\ntext\r\n"), QStringLiteral("# A\r\n## B\r\ntext\r\n")},
        Case{kDecrease, QStringLiteral("## A\r\n### B\r\n"), QStringLiteral("## A\r\n### B\r\n")},
        Case{kIncrease, QString::fromUtf16(u"# A\u2028b"), QString::fromUtf16(u"# A\u2028b")},
        Case{kIncrease, QString(), QString()}));

// Fence lines are dropped and the lines between them kept as they are, so a lone fence gives an
// empty text. Images go before links: "[![badge](b.svg)](link)" first becomes "[badge](link)" and
// then "badge". Stars pair up even around blanks, so "2 * 3 * 4" keeps the blanks on both sides of
// each star. In "x__y__z" the double underscores touch letters and do not match, but the inner
// "_y_" has underscores as neighbours and does, leaving "x_y_z".
INSTANTIATE_TEST_SUITE_P(
    Strip, MarkdownTransformCase,
    ::testing::Values(Case{kStrip, QStringLiteral("## **Bold** and _it_ [link](x) ![alt](y.png) `code`"),
                           QStringLiteral("Bold and it link alt code")},
                      Case{kStrip, QStringLiteral("> > quoted"), QStringLiteral("quoted")},
                      Case{kStrip, QStringLiteral(">>> deep"), QStringLiteral("deep")},
                      Case{kStrip, QStringLiteral("snake_case_name"), QStringLiteral("snake_case_name")},
                      Case{kStrip, QStringLiteral("2 * 3 * 4"), QStringLiteral("2  3  4")},
                      Case{kStrip, QStringLiteral("text\n```js\nconst **a** = `b`;\n# not heading\n```\nafter **x**"),
                           QStringLiteral("text\nconst **a** = `b`;\n# not heading\nafter x")},
                      Case{kStrip, QStringLiteral("~~~\n_k_\n```\n_k_"), QStringLiteral("_k_\nk")},
                      Case{kStrip, QStringLiteral("  ###   Spaced heading"), QStringLiteral("Spaced heading")},
                      Case{kStrip, QStringLiteral("####### seven"), QStringLiteral("####### seven")},
                      Case{kStrip, QStringLiteral("#hashtag"), QStringLiteral("#hashtag")},
                      Case{kStrip, QStringLiteral("***all*** and __strong__ and ___both___ and ~~gone~~"),
                           QStringLiteral("all and strong and both and gone")},
                      Case{kStrip, QStringLiteral("see [the docs][ref] or <https://example.com/a?b=1>"),
                           QStringLiteral("see the docs or https://example.com/a?b=1")},
                      Case{kStrip, QStringLiteral("<mailto:a@b.c> <http://x> <ftp://x> <https://> <b>"),
                           QStringLiteral("mailto:a@b.c http://x <ftp://x> <https://> <b>")},
                      // The first ']' ends the link text, even past another '['.
                      Case{kStrip, QStringLiteral("[a[b](c) [x] (y) [u](v"), QStringLiteral("a[b [x] (y) [u](v")},
                      Case{kStrip, QStringLiteral("![](empty.png)[](none)"), QString()},
                      Case{kStrip, QStringLiteral("[![badge](b.svg)](link)"), QStringLiteral("badge")},
                      Case{kStrip, QStringLiteral("``"), QStringLiteral("``")},
                      // Underscores need a non-alphanumeric neighbour; a neighbouring underscore counts as one.
                      Case{kStrip, QStringLiteral("a_b_ _c_ x__y__z"), QStringLiteral("a_b_ c x_y_z")},
                      // Untouched: list markers, rules, tables, HTML, escapes.
                      Case{kStrip,
                           QStringLiteral("- item\n1. first\n* star item\n---\n| a | b |\n<div>x</div>\n\\*lit\\*"),
                           QStringLiteral("- item\n1. first\n* star item\n---\n| a | b |\n<div>x</div>\n\\lit\\")},
                      Case{kStrip, QStringLiteral("# Title\r\nbody\r\n"), QStringLiteral("Title\r\nbody\r\n")},
                      Case{kStrip, QStringLiteral("```"), QString()}, Case{kStrip, QString(), QString()}));

TEST(MarkdownTransforms, CatalogueEntries) {
    // Holds descriptions only; what the transforms do is covered by the case tables through their
    // ids.
    struct Expected {
        const char* id;
        const char* name;
        const char* description;
        QStringList keywords;
    };
    const Expected expected[] = {
        {"markdown.heading_increase",
         "Increase Heading Level",
         "Add a # to each Markdown heading, e.g. # Title → ## Title (max level 6)",
         {"markdown", "heading", "demote", "deeper", "h1", "h2", "pound", "hash"}},
        {"markdown.heading_decrease",
         "Decrease Heading Level",
         "Remove a # from each Markdown heading, e.g. ## Title → # Title (min level 1)",
         {"markdown", "heading", "promote", "shallower", "h1", "h2", "pound", "hash"}},
        {"markdown.strip",
         "Strip Markdown Formatting",
         "Remove Markdown formatting (bold, italic, headings, links, code), leaving plain text",
         {"markdown", "strip", "plain text", "remove formatting", "unformat"}},
    };
    const QList<TransformDefinition>& all = markdownTransforms();
    // Fatal because the loop indexes the expected array, which has three entries, by the
    // catalogue's size.
    ASSERT_EQ(all.size(), 3);
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(all[i].id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(all[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(all[i].description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(all[i].keywords, expected[i].keywords);
        EXPECT_EQ(all[i].category, TransformCategory::markdown);
        EXPECT_FALSE(all[i].isAi);
        EXPECT_EQ(all[i].tier, ModelTier::standard);
        EXPECT_FALSE(all[i].requiresArgument);
        EXPECT_TRUE(bool(all[i].apply));
        // Called although the entries are not AI transforms: the call has to work for them and
        // return no prompt.
        EXPECT_FALSE(all[i].buildSystemPrompt().has_value());
    }
}

// Straightforward stripping of one line with the documented patterns, one
// global replacement after another; the transform must agree with it on any line.
QString referenceStripLine(QString line) {
    // Static, so the patterns are compiled once for thousands of calls. The heading prefix is
    // tried before the quote prefix and not again afterwards: "# > A" loses both and gives "A",
    // while "> # A" only loses the quote mark and gives "# A".
    static const QList<QRegularExpression> prefixes = {
        ecmaRegex(QStringLiteral("^[ \\t]*#{1,6}[ \\t]+")),
        ecmaRegex(QStringLiteral("^[ \\t]*(?:>[ \\t]?)+")),
    };
    // The order is part of the result. With links before images, "![alt](y.png)" would leave
    // "!alt"; with single stars before double ones, "**b**" would lose one pair and stay "*b*".
    // The underscore patterns only look at their neighbours without consuming them, and only ASCII
    // letters and digits block a match.
    static const QList<QRegularExpression> replacements = [] {
        QList<QRegularExpression> compiled;
        for (const char* pattern : {
                 "!\\[([^\\]]*)\\]\\([^)]*\\)",
                 "\\[([^\\]]*)\\]\\([^)]*\\)",
                 "\\[([^\\]]*)\\]\\[[^\\]]*\\]",
                 "<((?:https?://|mailto:)[^>]+)>",
                 "`([^`]+)`",
                 "\\*\\*\\*([^*]+)\\*\\*\\*",
                 "\\*\\*([^*]+)\\*\\*",
                 "\\*([^*]+)\\*",
                 "~~([^~]+)~~",
                 "(?<![A-Za-z0-9])___([^_]+)___(?![A-Za-z0-9])",
                 "(?<![A-Za-z0-9])__([^_]+)__(?![A-Za-z0-9])",
                 "(?<![A-Za-z0-9])_([^_]+)_(?![A-Za-z0-9])",
             })
            compiled.append(ecmaRegex(QString::fromUtf8(pattern)));
        return compiled;
    }();
    for (const QRegularExpression& prefix : prefixes)
        line.remove(prefix);
    // Each pattern has exactly one capturing group, the text to keep. A replacement works on the
    // result of the one before it, so markup uncovered by one pattern can still be removed by a
    // later one.
    for (const QRegularExpression& replacement : replacements)
        line.replace(replacement, QStringLiteral("\\1"));
    return line;
}

// No piece contains a newline, so each generated text is a single line and can be compared with
// the one-line reference. The accented letter is there because it does not count as alphanumeric
// beside an underscore, unlike "a" and "1".
TEST(MarkdownTransforms, StripAgreesWithPlainPatternReplacementOnRandomLines) {
    // Pieces chosen so that the link, autolink and emphasis patterns meet,
    // overlap and fail half-way as often as possible.
    const QStringList pieces = {
        QStringLiteral("["),        QStringLiteral("]"),       QStringLiteral("("), QStringLiteral(")"),
        QStringLiteral("!"),        QStringLiteral("<"),       QStringLiteral(">"), QStringLiteral("http://"),
        QStringLiteral("https://"), QStringLiteral("mailto:"), QStringLiteral("*"), QStringLiteral("_"),
        QStringLiteral("~"),        QStringLiteral("`"),       QStringLiteral("#"), QStringLiteral(" "),
        QStringLiteral("\t"),       QStringLiteral("a"),       QStringLiteral("1"), QStringLiteral("\r"),
        QStringLiteral("é"),
    };
    QRandomGenerator random(20240611);
    int changed = 0;
    for (int round = 0; round < 4000; ++round) {
        QString line;
        // The upper bound is exclusive, so a line has 1 to 23 pieces.
        const int length = int(random.bounded(1, 24));
        for (int i = 0; i < length; ++i)
            line += pieces[int(random.bounded(int(pieces.size())))];
        // The reference knows nothing about fences, while the transform drops a fence line. Lines
        // with such a run anywhere are skipped, so fewer than 4000 may be compared.
        if (line.contains(QStringLiteral("```")) || line.contains(QStringLiteral("~~~")))
            continue;
        const QString stripped = run(kStrip, line);
        // Fatal, so the first mismatch ends the test with its line printed instead of flooding the
        // output with similar ones.
        ASSERT_EQ(stripped, referenceStripLine(line)) << "line: " << line.toStdString();
        changed += stripped != line ? 1 : 0;
    }
    // Make sure the generated lines really exercise the replacements.
    EXPECT_GT(changed, 1000);
}

// No ")" or ">" ever follows, so no link or autolink can be completed and the text must come back
// whole. The lengths make repeated scanning costly: searching for "]" anew from each of 20000
// brackets takes about 200 million steps. Nothing here measures time, so a slow matcher shows only
// in how long the test runs.
TEST(MarkdownTransforms, LongUnclosedBracketRunsStayUnchanged) {
    const QString brackets = QString(20000, u'[') + QStringLiteral("](") + QString(20000, u'<') +
                             QStringLiteral("https://") + QString(20000, u'!');
    EXPECT_EQ(run(kStrip, brackets), brackets);
}

} // namespace
