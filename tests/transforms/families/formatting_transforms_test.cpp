/*
 * Pins the exact output of a family of plain-text line and character transforms, and the catalogue
 * that lists them. Most tests pass a table of input and expected pairs to one shared helper, which
 * calls the transform function directly; the catalogue test goes through the apply member of the
 * entries and checks that both routes agree. The two sorts are also compared with std::stable_sort
 * over lower-cased lines on seeded random input, so an optimised path cannot drift from the plain
 * definition. The tests share no mutable state, so their order does not matter.
 */
#include "transforms/families/formatting_transforms.h"

#include "core/utils/ecma_text.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

using namespace formatting_transforms;

namespace {

// Reads up to the terminating zero, so a text containing U+0000 cannot be built this way. A
// leading U+FEFF would be taken as a byte order mark and dropped, so the trimming test places that
// character further in.
QString u16(const char16_t* text) {
    return QString::fromUtf16(text);
}

// One row of a table test. QString equality treats null and empty strings as equal, so a row
// expecting QString() accepts either.
struct Case {
    QString input;
    QString expected;
};

// Uses a non-fatal check, so one wrong row does not hide the rows after it. The input is added to
// the message because a failure is reported at the line inside this helper, which does not tell
// which row it was.
void expectAll(QString (*transform)(const QString&), std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(transform(c.input), c.expected) << "input: \"" << c.input.toStdString() << '"';
}

// Compares the catalogue with a hand-written copy, so a change to an id, a wording, a keyword or
// the order needs the same edit here.
TEST(FormattingTransforms, CatalogueListsTheTwelveTransformsInOrder) {
    // The function pointer is the direct route to the same transform, which lets the loop below
    // check how an entry is wired as well as how it is described.
    struct Entry {
        const char* id;
        const char* name;
        const char* description;
        QStringList keywords;
        QString (*function)(const QString&);
    };
    const Entry expected[] = {
        {"format.trim",
         "Trim Whitespace",
         "Remove leading and trailing whitespace from each line",
         {"trim", "strip", "whitespace"},
         trimLines},
        {"format.remove_extra_spaces",
         "Remove Extra Spaces",
         "Collapse runs of spaces and tabs within each line to one",
         {"extra", "spaces", "collapse", "squeeze", "whitespace"},
         removeExtraSpaces},
        {"format.remove_blank_lines",
         "Remove Blank Lines",
         "Remove all empty or whitespace-only lines",
         {"blank", "empty", "remove lines"},
         removeBlankLines},
        {"format.normalize_line_endings",
         "Normalize Line Endings",
         "Convert Windows (CRLF) and old-Mac (CR) line endings to LF",
         {"crlf", "lf", "line endings", "newlines", "eol", "unix"},
         normalizeLineEndings},
        {"format.strip_html",
         "Strip HTML Tags",
         "Remove all HTML/XML tags, leaving the text content",
         {"html", "tags", "strip", "xml", "markup"},
         stripHtmlTags},
        {"format.unwrap",
         "Unwrap Text",
         "Join wrapped lines within each paragraph into a single line",
         {"unwrap", "rewrap", "join lines", "paragraph", "reflow"},
         unwrapText},
        {"format.add_line_numbers",
         "Add Line Numbers",
         "Prefix each line with its line number",
         {"line numbers", "number lines", "enumerate"},
         addLineNumbers},
        {"format.remove_line_numbers",
         "Remove Line Numbers",
         "Strip a leading line number from each line",
         {"line numbers", "unnumber", "strip numbers"},
         removeLineNumbers},
        {"format.sort_lines",
         "Sort Lines A-Z",
         "Sort all lines alphabetically (case-insensitive)",
         {"sort", "alphabetical", "order", "a-z"},
         sortLines},
        {"format.sort_lines_desc",
         "Sort Lines Z-A",
         "Sort all lines reverse-alphabetically (case-insensitive)",
         {"sort", "reverse", "descending", "order", "z-a"},
         sortLinesDescending},
        {"format.dedupe_lines",
         "Deduplicate Lines",
         "Remove duplicate lines, keeping the first occurrence",
         {"dedupe", "duplicate", "unique", "distinct"},
         dedupeLines},
        {"format.reverse",
         "Reverse Text",
         "Reverse the order of all characters",
         {"reverse", "backwards", "mirror", "flip"},
         reverseText},
    };
    // One sample on which every transform changes something.
    const QString sample = QStringLiteral("<b>b</b>  x\r\n\r\n2. a  \nA\nA\n");
    const QList<TransformDefinition>& transforms = formattingTransforms();
    // Fatal because the loop runs to the catalogue's size and indexes the expected array with it;
    // a longer catalogue would read past the end.
    ASSERT_EQ(transforms.size(), std::size(expected));
    for (qsizetype i = 0; i < transforms.size(); ++i) {
        const TransformDefinition& t = transforms[i];
        // Adds the entry's id to every failure in this round, since the checks below otherwise
        // look the same for all entries.
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(t.id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(t.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(t.description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(t.keywords, expected[i].keywords);
        EXPECT_EQ(t.category, TransformCategory::formatting);
        EXPECT_FALSE(t.isAi);
        EXPECT_EQ(t.tier, ModelTier::standard);
        EXPECT_FALSE(t.requiresArgument);
        // Fatal because the next two checks call apply.
        ASSERT_TRUE(t.apply);
        // Catches an entry bound to the wrong function, for example the two sort directions
        // swapped.
        EXPECT_EQ(t.apply(sample).text, expected[i].function(sample));
        // Keeps the previous check meaningful: if the sample came back unchanged, an entry bound
        // to a function that does nothing would pass as well.
        EXPECT_NE(t.apply(sample).text, sample);
    }
}

// A carriage return counts as trailing whitespace, so "b \r" loses both characters and the text
// comes back with bare newlines. U+00A0, U+3000 and U+FEFF are trimmed too. A line holding only a
// blank becomes empty but is kept, which is why the third row still ends in two newlines.
TEST(FormattingTransforms, TrimLines) {
    expectAll(trimLines, {
                             {QStringLiteral("  a  \n\tb\t"), QStringLiteral("a\nb")},
                             {QStringLiteral("a\r\nb \r\n"), QStringLiteral("a\nb\n")},
                             {u16(u"\u00A0x\u3000\uFEFF\n \n"), QStringLiteral("x\n\n")},
                             {QString(), QString()},
                         });
}

// Runs at the start or end of a line shrink to one space but do not vanish: "a \t b\t\n\t c" gives
// "a b \n c". The newline ends a run, so the blanks on its two sides are collapsed separately and
// empty lines survive.
TEST(FormattingTransforms, RemoveExtraSpaces) {
    expectAll(removeExtraSpaces, {
                                     {QStringLiteral("a   b"), QStringLiteral("a b")},
                                     {QStringLiteral("  a"), QStringLiteral(" a")},
                                     {QStringLiteral("a \t b\t\n\t c"), QStringLiteral("a b \n c")},
                                     {QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb")},
                                     // Only spaces and tabs count.
                                     {u16(u"a\u00A0\u00A0b"), u16(u"a\u00A0\u00A0b")},
                                 });
}

// The kept lines are joined again with newlines between them, so a final newline goes: "x\n" is
// "x" plus an empty line, and the empty one is dropped. A line with nothing but a carriage return
// is blank, while "b\r" is kept with its carriage return.
TEST(FormattingTransforms, RemoveBlankLines) {
    expectAll(removeBlankLines, {
                                    {QStringLiteral("a\n\n  \t\nb\r\n\r\nc"), QStringLiteral("a\nb\r\nc")},
                                    {QStringLiteral("x\n"), QStringLiteral("x")},
                                    {QStringLiteral("\n\n"), QString()},
                                    {QString(), QString()},
                                });
}

// A CRLF pair must count as one ending, or it would turn into two newlines. After the "c" of the
// first row come LF, a lone CR and a CRLF, three endings in four characters, hence three newlines.
TEST(FormattingTransforms, NormalizeLineEndings) {
    expectAll(normalizeLineEndings, {
                                        {QStringLiteral("a\r\nb\rc\n\r\r\nd"), QStringLiteral("a\nb\nc\n\n\nd")},
                                        {QStringLiteral("\r"), QStringLiteral("\n")},
                                        {QStringLiteral("plain"), QStringLiteral("plain")},
                                    });
}

// Tags are matched across the whole text and not line by line, as the tag broken by a newline
// shows. Entities stay encoded. Blanks around a removed stretch are kept, so "1 < 2 and 3 > 2"
// loses "< 2 and 3 >" and leaves two spaces between 1 and 2.
TEST(FormattingTransforms, StripHtmlTags) {
    expectAll(stripHtmlTags,
              {
                  {QStringLiteral("<p>Hello <b>world</b> &amp; co</p>"), QStringLiteral("Hello world &amp; co")},
                  {QStringLiteral("<a\nhref='x'>link</a>"), QStringLiteral("link")},
                  // Everything from a '<' to the next '>' goes, even another '<'.
                  {QStringLiteral("x <y <z> w"), QStringLiteral("x  w")},
                  {QStringLiteral("1 < 2 and 3 > 2"), QStringLiteral("1  2")},
                  // An unclosed '<' stays.
                  {QStringLiteral("a < b"), QStringLiteral("a < b")},
                  {QStringLiteral("<b>x</b> <"), QStringLiteral("x <")},
              });
}

// Lines of a paragraph are trimmed and joined with one space, and blank lines at either end of the
// text disappear. With CRLF input the carriage returns go as well, but a lone one does not
// separate lines, so "a\rb" is returned as it is. In the no-break space row the line that trims to
// nothing must not add a second space between "a" and "b".
TEST(FormattingTransforms, UnwrapText) {
    expectAll(unwrapText, {
                              // Three blank lines between paragraphs become exactly one.
                              {QStringLiteral("first line\nwrapped here\n\n\n\nsecond para\n  continues"),
                               QStringLiteral("first line wrapped here\n\nsecond para continues")},
                              {QStringLiteral("a\r\nb\r\n \t\r\nc"), QStringLiteral("a b\n\nc")},
                              {QStringLiteral("\n\n  x  \n\n"), QStringLiteral("x")},
                              // A no-break space is not a blank of a paragraph break, but the line trims away.
                              {u16(u"a\n\u00A0\nb"), QStringLiteral("a b")},
                              {QStringLiteral("a\rb"), QStringLiteral("a\rb")},
                              {QString(), QString()},
                          });
}

// Empty text counts as one line and gets a number, and so does the empty line after a final
// newline.
TEST(FormattingTransforms, AddLineNumbers) {
    expectAll(addLineNumbers, {
                                  {QString(), QStringLiteral("1. ")},
                                  {QStringLiteral("a\nb"), QStringLiteral("1. a\n2. b")},
                                  {QStringLiteral("a\n"), QStringLiteral("1. a\n2. ")},
                              });

    // Twelve lines make the largest number two digits wide, so 1 to 9 are padded with one blank on
    // the left. The checks below look at both sides of the step from 9 to 10 and at both ends.
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines.append(QStringLiteral("line"));
    const QStringList numbered = addLineNumbers(lines.join(u'\n')).split(u'\n');
    // Fatal because the checks below index up to 11.
    ASSERT_EQ(numbered.size(), 12);
    EXPECT_EQ(numbered[0], QStringLiteral(" 1. line"));
    EXPECT_EQ(numbered[8], QStringLiteral(" 9. line"));
    EXPECT_EQ(numbered[9], QStringLiteral("10. line"));
    EXPECT_EQ(numbered[11], QStringLiteral("12. line"));
}

// At most one blank is taken after the number, so "5.  e" keeps its second one. The blank may be
// absent after punctuation, which is why "12.5 x" loses "12." and leaves "5 x".
TEST(FormattingTransforms, RemoveLineNumbers) {
    expectAll(removeLineNumbers,
              {
                  {QStringLiteral("  3) item"), QStringLiteral("item")},
                  {QStringLiteral("item 2"), QStringLiteral("item 2")},
                  {QStringLiteral("1. a\n2: b\n10 c\n\t7.\td\n5.  e"), QStringLiteral("a\nb\nc\nd\n e")},
                  // Only the first match of each line goes.
                  {QStringLiteral("12.5 x"), QStringLiteral("5 x")},
                  {QStringLiteral("3)x"), QStringLiteral("x")},
                  // Only ASCII digits, and nothing may come before them but blanks.
                  {u16(u"\u0663. a"), u16(u"\u0663. a")},
                  {QStringLiteral("-1. x"), QStringLiteral("-1. x")},
              });
    // Eleven lines force padded numbers, " beta" starts with a blank and the third line is empty.
    // The text only survives the round trip if removal takes the padding, the number and exactly
    // the one blank that numbering put after it: " 2.  beta" must give " beta".
    const QString text = QStringLiteral("alpha\n beta\n\ngamma\nd\ne\nf\ng\nh\ni\nj");
    EXPECT_EQ(removeLineNumbers(addLineNumbers(text)), text);
}

// The key is the lower-cased line, compared by code unit, and lines with equal keys keep their
// input order. Lower case matters for the characters between the two alphabets: '_' (0x5F) comes
// before 'b' (0x62), but would come after 'B' (0x42) if keys were upper-cased.
TEST(FormattingTransforms, SortLines) {
    // Made from a QChar because u16 stops at the first zero. The rows using it guard against keys
    // padded with zeros: "ab" and "ab" plus U+0000 would then look equal and stay in input order,
    // longer first, where the shorter line must lead.
    const QString nul(QChar(u'\0'));
    // In the carriage return row the text splits into "b\r", "a\r" and an empty line after the
    // last newline. The empty line sorts first, so the result begins with a newline and no longer
    // ends with one.
    expectAll(sortLines, {
                             {QStringLiteral("banana\nApple\nZebra\napple\ncherry"),
                              QStringLiteral("Apple\napple\nbanana\ncherry\nZebra")},
                             // Code-unit order: digits, '_', letters, '~', then accented letters.
                             {u16(u"b\n_u\n~t\n2x\n\u00C9b\u00E9\nzed"), u16(u"2x\n_u\nb\nzed\n~t\n\u00C9b\u00E9")},
                             {u16(u"\u00C9a\n\u00E9b\nea"), u16(u"ea\n\u00C9a\n\u00E9b")},
                             // Longer keys with a shared beginning.
                             {QStringLiteral("abcdz\nABCDA\nabc\nabcd"), QStringLiteral("abc\nabcd\nABCDA\nabcdz")},
                             {QStringLiteral("ab") + nul + QStringLiteral("\nab"), QStringLiteral("ab\nab") + nul},
                             // Long shared beginnings: shorter first, case ignored, equal keys in input order.
                             {QStringLiteral("prefix_long_common_Ab\nprefix_long_common_aa\nPREFIX_LONG_COMMON_AB\n"
                                             "prefix_long_common_a"),
                              QStringLiteral("prefix_long_common_a\nprefix_long_common_aa\nprefix_long_common_Ab\n"
                                             "PREFIX_LONG_COMMON_AB")},
                             {QStringLiteral("abcdefgh") + nul + QStringLiteral("\nabcdefgh\nabcdefg"),
                              QStringLiteral("abcdefg\nabcdefgh\nabcdefgh") + nul},
                             // UTF-16 code units, not code points: a surrogate sorts before U+FF41.
                             {u16(u"\uFF21\n\U0001F600"), u16(u"\U0001F600\n\uFF21")},
                             // The carriage return stays with its line.
                             {QStringLiteral("b\r\na\r\n"), QStringLiteral("\na\r\nb\r")},
                             {QString(), QString()},
                         });
}

// The result is not the ascending order read backwards: that would put "apple" before "Apple",
// while equal keys have to stay in input order in this direction too.
TEST(FormattingTransforms, SortLinesDescending) {
    expectAll(sortLinesDescending,
              {
                  // Equal lines keep their input order.
                  {QStringLiteral("banana\nApple\nZebra\napple\ncherry"),
                   QStringLiteral("Zebra\ncherry\nbanana\nApple\napple")},
                  {u16(u"b\n_u\n~t\n2x\n\u00C9b\u00E9\nzed"), u16(u"\u00C9b\u00E9\n~t\nzed\nb\n_u\n2x")},
                  {QString(), QString()},
              });
}

// Builds thirty lines with only three different keys, ten lines each, so nearly all of the result
// depends on ties being kept in order. The changing capital makes a swapped pair visible.
TEST(FormattingTransforms, SortKeepsEqualLinesInInputOrder) {
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines.append((i % 2 ? QStringLiteral("Same") : QStringLiteral("same")) + QString(i % 3, u' '));
    const QStringList sorted = sortLines(lines.join(u'\n')).split(u'\n');
    // Collects the expected order by line length without calling any sort, so it cannot share a
    // mistake with the code under test.
    QStringList expected;
    for (int pad = 0; pad < 3; ++pad) {
        for (const QString& line : std::as_const(lines)) {
            // The word has four letters, so the size alone tells how many blanks follow it and
            // with that which key the line has.
            if (line.size() == 4 + pad)
                expected.append(line);
        }
    }
    EXPECT_EQ(sorted, expected);
}

// Lines are compared exactly: case, a trailing blank and a carriage return all make a line
// different, so "x\r" and "x" both stay. "\n\n" is three empty lines, of which one is kept, and
// one empty line is an empty text.
TEST(FormattingTransforms, DedupeLines) {
    expectAll(dedupeLines, {
                               {QStringLiteral("a\nA\na\nb\na "), QStringLiteral("a\nA\nb\na ")},
                               {QStringLiteral("a\na"), QStringLiteral("a")},
                               {QStringLiteral("x\r\nx\n"), QStringLiteral("x\r\nx\n")},
                               {QStringLiteral("\n\n"), QString()},
                               {QString(), QString()},
                           });
}

// Surrogate pairs keep their inner order, but combining marks are not kept with their base: the
// accent after "e" ends up after "x". A CRLF comes out as LF followed by CR. The lone surrogate
// literals are split in two because a following "b" or "a" would be read as one more hex digit of
// the escape.
TEST(FormattingTransforms, ReverseText) {
    expectAll(reverseText, {
                               {QStringLiteral("abc"), QStringLiteral("cba")},
                               {u16(u"a\U0001F600b"), u16(u"b\U0001F600a")},
                               {u16(u"e\u0301x"), u16(u"x\u0301e")},
                               // Regional indicators: each code point stays whole, the pair is swapped.
                               {u16(u"\U0001F1EB\U0001F1F7"), u16(u"\U0001F1F7\U0001F1EB")},
                               // A lone surrogate is moved like any other code unit.
                               {u16(u"a\xD83D"
                                    u"b"),
                                u16(u"b\xD83D"
                                    u"a")},
                               {QStringLiteral("line1\r\nline2"), QStringLiteral("2enil\n\r1enil")},
                               {QString(), QString()},
                           });
}

} // namespace

TEST(FormattingTransforms, ManyShortLinesSortLikeAStableSortOfTheirLowerCase) {
    // Short ASCII lines take a path of their own; it must give the same order.
    QRandomGenerator random(77);
    // The first round draws lengths 0 to 3, the second 0 to 39. Eight characters give only 1 + 8 +
    // 64 + 512 = 585 different short lines, so 5000 draws repeat many of them and tie often.
    for (const bool longLines : {false, true}) {
        QStringList lines;
        for (int i = 0; i < 5000; ++i) {
            QString line;
            for (int k = int(random.bounded(longLines ? 40 : 4)); k > 0; --k)
                line += QChar(u"aAbB_~ 1"[random.bounded(8)]);
            lines << line;
        }
        // Plain toLower is enough here because the alphabet is pure ASCII.
        const auto lower = [](const QString& line) { return line.toLower(); };
        QStringList ascending = lines;
        std::stable_sort(ascending.begin(), ascending.end(),
                         [&](const QString& a, const QString& b) { return lower(a) < lower(b); });
        // Starts again from the input order and not from the ascending list, so that ties fall the
        // same way as in the transform.
        QStringList descending = lines;
        std::stable_sort(descending.begin(), descending.end(),
                         [&](const QString& a, const QString& b) { return lower(a) > lower(b); });
        // The alphabet has no newline, so the transform splits the joined text into exactly these
        // lines again.
        EXPECT_EQ(sortLines(lines.join(u'\n')), ascending.join(u'\n'));
        EXPECT_EQ(sortLinesDescending(lines.join(u'\n')), descending.join(u'\n'));
    }
}

TEST(FormattingTransforms, MixedLinesSortLikeAStableSortOfTheirFullLowerCase) {
    // Lines with and without non-ASCII characters, among them the ones whose
    // lower case depends on their neighbours (final sigma) or changes their
    // length (dotted capital I), and characters outside the basic plane.
    const QString pool = u16(u"aAzZ_ 1\u00E9\u00C9\u03A3\u03C3\u0130\u00DF\U00010400");
    // A fixed seed makes every run use the same lines, so a failure can be repeated.
    QRandomGenerator random(91);
    QStringList lines;
    for (int i = 0; i < 4000; ++i) {
        QString line;
        for (int k = int(random.bounded(12)); k > 0; --k) {
            const qsizetype at = random.bounded(pool.size());
            // Positions are code units, and the last character of the pool takes two of them.
            // Landing on its low half adds nothing, which makes the line shorter but never leaves
            // half a pair in it.
            if (pool[at].isLowSurrogate())
                continue;
            line += pool[at];
            // The high half brings its partner along; it is the second to last unit of the pool,
            // so the next index exists.
            if (pool[at].isHighSurrogate())
                line += pool[at + 1];
        }
        lines << line;
    }
    QStringList ascending = lines;
    // The expected keys come from ecmaToLower on the whole line, since a character lower-cased on
    // its own can differ from the same character in context.
    std::stable_sort(ascending.begin(), ascending.end(),
                     [](const QString& a, const QString& b) { return ecmaToLower(a) < ecmaToLower(b); });
    QStringList descending = lines;
    std::stable_sort(descending.begin(), descending.end(),
                     [](const QString& a, const QString& b) { return ecmaToLower(a) > ecmaToLower(b); });
    EXPECT_EQ(sortLines(lines.join(u'\n')), ascending.join(u'\n'));
    EXPECT_EQ(sortLinesDescending(lines.join(u'\n')), descending.join(u'\n'));
}
