/*
 * Checks the ten local case transforms twice over: as catalogue entries with their texts and
 * flags, and as plain functions from QString to QString. One test ties the two views together by
 * running each entry's apply next to the function at the same position. The remaining tests feed
 * the functions tables of input and expected output, mostly through a shared helper, and
 * concentrate on inputs where the result changes length, where words are hard to split or where
 * there is nothing to convert.
 */
#include "transforms/families/case_transforms.h"

#include <gtest/gtest.h>

using namespace case_transforms;

namespace {

QString u16(const char16_t* text) {
    return QString::fromUtf16(text);
}

struct Case {
    QString input;
    QString expected;
};

// Takes a plain function pointer, which all the transforms fit. It uses EXPECT, so one bad row
// does not hide the rows after it, and the message prints the input because all rows share a
// single source line.
void expectAll(QString (*transform)(const QString&), std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(transform(c.input), c.expected) << "input: \"" << c.input.toStdString() << '"';
}

// The order matters here as well as the content, since entry i is compared with row i instead of
// being looked up by id.
TEST(CaseTransforms, CatalogueListsTheTenTransformsInOrder) {
    struct Entry {
        const char* id;
        const char* name;
        const char* description;
        QStringList keywords;
    };
    const Entry expected[] = {
        {"case.upper", "UPPERCASE", "Convert all characters to uppercase", {"upper", "caps", "shout", "all caps"}},
        {"case.lower", "lowercase", "Convert all characters to lowercase", {"lower", "small", "downcase"}},
        {"case.title", "Title Case", "Capitalize the first letter of each word", {"title", "capitalize", "headline"}},
        {"case.sentence",
         "Sentence case",
         "Capitalize the first letter of each sentence",
         {"sentence", "capitalize first"}},
        {"case.camel", "camelCase", "Convert to camelCase (e.g. getUserProfile)", {"camel", "lower camel"}},
        {"case.pascal",
         "PascalCase",
         "Convert to PascalCase (e.g. GetUserProfile)",
         {"pascal", "upper camel", "studly"}},
        {"case.snake", "snake_case", "Convert to snake_case (e.g. get_user_profile)", {"snake", "underscore"}},
        {"case.kebab",
         "kebab-case",
         "Convert to kebab-case (e.g. get-user-profile)",
         {"kebab", "dash", "hyphen", "slug"}},
        {"case.constant",
         "CONSTANT_CASE",
         "Convert to CONSTANT_CASE (e.g. GET_USER_PROFILE)",
         {"constant", "screaming snake", "macro"}},
        {"case.slugify",
         "Slugify",
         "Convert to a URL-friendly slug (lowercase, hyphenated, punctuation removed)",
         {"slug", "slugify", "url", "permalink", "seo", "kebab"}},
    };
    const QList<TransformDefinition>& transforms = caseTransforms();
    // Has to stop the test on a mismatch: the loop runs over the catalogue but indexes the
    // expected table, so an eleventh entry would read past its end.
    ASSERT_EQ(transforms.size(), std::size(expected));
    for (qsizetype i = 0; i < transforms.size(); ++i) {
        const TransformDefinition& t = transforms[i];
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(t.id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(t.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(t.description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(t.keywords, expected[i].keywords);
        EXPECT_EQ(t.category, TransformCategory::caseConversion);
        // These entries work locally: they are not AI, ask for no argument and build no system
        // prompt. Their tier is still expected to be the standard one.
        EXPECT_FALSE(t.isAi);
        EXPECT_EQ(t.tier, ModelTier::standard);
        EXPECT_FALSE(t.requiresArgument);
        EXPECT_FALSE(t.buildSystemPrompt().has_value());
        // The next test calls apply on every entry, and an unset function could not do the work
        // there.
        ASSERT_TRUE(t.apply);
    }
}

// Catches entries wired to the wrong function. The expected value comes from calling the function
// itself, so this test says nothing about whether the output is right; the tables below do that.
TEST(CaseTransforms, EachDefinitionAppliesItsOwnFunction) {
    // The sample sets similar styles apart. Kebab-case puts a hyphen inside XMLParser and slugify
    // removes the apostrophe, so exchanging those two entries would be noticed.
    const QString sample = QStringLiteral("the XMLParser's  job. done");
    // Must stay in catalogue order, as the pairing is by index alone.
    QString (*const functions[])(const QString&) = {toUpperCase,  toLowerCase, toTitleCase, toSentenceCase, toCamelCase,
                                                    toPascalCase, toSnakeCase, toKebabCase, toConstantCase, slugify};
    const QList<TransformDefinition>& transforms = caseTransforms();
    ASSERT_EQ(transforms.size(), std::size(functions));
    for (qsizetype i = 0; i < transforms.size(); ++i)
        EXPECT_EQ(transforms[i].apply(sample).text, functions[i](sample)) << transforms[i].id.toStdString();
}

TEST(CaseTransforms, UpperAndLowerUseFullCaseMapping) {
    expectAll(toUpperCase, {
                               {QStringLiteral("Hello, World 1"), QStringLiteral("HELLO, WORLD 1")},
                               {u16(u"stra\u00DFe"), QStringLiteral("STRASSE")},
                               {QString(), QString()},
                           });
    expectAll(toLowerCase, {
                               {QStringLiteral("Hello, WORLD\n1"), QStringLiteral("hello, world\n1")},
                               {u16(u"\u039F\u0394\u039F\u03A3"), u16(u"\u03BF\u03B4\u03BF\u03C2")},
                               {u16(u"\u0130"), u16(u"i\u0307")},
                           });
}

// Three rules meet in these rows. Text written all in capitals is lowered first, small words such
// as "of" and "the" stay low, and the first and last tokens are raised even if they are small. So
// "THE LORD OF THE RINGS" acts like "the lord of the rings" and gives "The Lord of the Rings".
// Without the lowering, "LORD" would stay as it is, because inner capitals are otherwise kept.
TEST(CaseTransforms, TitleCase) {
    expectAll(toTitleCase,
              {
                  {QStringLiteral("THE LORD OF THE RINGS"), QStringLiteral("The Lord of the Rings")},
                  {QStringLiteral("a tale of two cities"), QStringLiteral("A Tale of Two Cities")},
                  {QStringLiteral("what it is made of"), QStringLiteral("What It Is Made Of")},
                  // Whitespace is kept exactly; first and last token count over the whole text.
                  {QStringLiteral("  the cat\tand\nthe hat  "), QStringLiteral("  The Cat\tand\nthe Hat  ")},
                  // Inner capitals stay, only the first code unit is raised.
                  {QStringLiteral("buy an iPhone today"), QStringLiteral("Buy an IPhone Today")},
                  {QStringLiteral("ask McDonald now"), QStringLiteral("Ask McDonald Now")},
                  // Leading punctuation is kept and not capitalised.
                  {QStringLiteral("see (note) here"), QStringLiteral("See (note) Here")},
                  // A small word inside punctuation is still small, and lower-cased in full.
                  {QStringLiteral("in the (OF) list"), QStringLiteral("In the (of) List")},
                  {QStringLiteral("Lord OF Rings"), QStringLiteral("Lord of Rings")},
                  {u16(u"x \u2018of\u2019 y"), u16(u"X \u2018of\u2019 Y")},
                  // A single token is both first and last.
                  {QStringLiteral("of"), QStringLiteral("Of")},
                  {QStringLiteral("HELLO"), QStringLiteral("Hello")},
                  // No letters: not "all caps", nothing to raise.
                  {QStringLiteral("123 456"), QStringLiteral("123 456")},
                  // Full upper-casing of the first code unit.
                  {u16(u"a \u00DFx b"), QStringLiteral("A SSx B")},
                  {u16(u"\u00E9t\u00E9 \u00E0 paris"), u16(u"\u00C9t\u00E9 \u00C0 Paris")},
                  // No token: unchanged.
                  {QStringLiteral(" \t\n "), QStringLiteral(" \t\n ")},
                  {QString(), QString()},
              });
}

TEST(CaseTransforms, SentenceCase) {
    expectAll(toSentenceCase,
              {
                  {QStringLiteral("hello. how are you?  fine!"), QStringLiteral("Hello. How are you?  Fine!")},
                  {QStringLiteral(" hello"), QStringLiteral(" hello")},
                  {QStringLiteral("I think i AM. yes"), QStringLiteral("I think i am. Yes")},
                  // A line break alone does not start a sentence; one after a full stop does.
                  {QStringLiteral("line one\nline two"), QStringLiteral("Line one\nline two")},
                  {QStringLiteral("end.\nnext"), QStringLiteral("End.\nNext")},
                  // No whitespace after the punctuation: same sentence.
                  {QStringLiteral("wait...what"), QStringLiteral("Wait...what")},
                  {QStringLiteral("done.  "), QStringLiteral("Done.  ")},
                  // Matches do not overlap: the second "." is consumed as the capital of the first match.
                  {QStringLiteral("a. . b"), QStringLiteral("A. . b")},
                  {u16(u"ok! \u00DFig"), QStringLiteral("Ok! SSig")},
                  {QString(), QString()},
              });
}

// All five styles share the same word splitting and differ in how the words are cased and joined.
// "XMLParserFactory" splits into XML, Parser and Factory, because the last capital of a run
// belongs to the lower-case letters after it. A digit stays with the word before it, so
// "version2Update" is version2 and Update.
TEST(CaseTransforms, IdentifierStyles) {
    // Rows are filled by position and all fields are strings, so two swapped columns would compile
    // and only show up as failures.
    struct Row {
        QString input;
        QString camel;
        QString pascal;
        QString snake;
        QString kebab;
        QString constant;
    };
    const Row rows[] = {
        {QStringLiteral("hello world\nfoo bar"), QStringLiteral("helloWorldFooBar"), QStringLiteral("HelloWorldFooBar"),
         QStringLiteral("hello_world_foo_bar"), QStringLiteral("hello-world-foo-bar"),
         QStringLiteral("HELLO_WORLD_FOO_BAR")},
        {QStringLiteral("XMLParserFactory"), QStringLiteral("xmlParserFactory"), QStringLiteral("XmlParserFactory"),
         QStringLiteral("xml_parser_factory"), QStringLiteral("xml-parser-factory"),
         QStringLiteral("XML_PARSER_FACTORY")},
        {QStringLiteral("get user ID"), QStringLiteral("getUserId"), QStringLiteral("GetUserId"),
         QStringLiteral("get_user_id"), QStringLiteral("get-user-id"), QStringLiteral("GET_USER_ID")},
        {QStringLiteral("version2Update"), QStringLiteral("version2Update"), QStringLiteral("Version2Update"),
         QStringLiteral("version2_update"), QStringLiteral("version2-update"), QStringLiteral("VERSION2_UPDATE")},
        {u16(u"stra\u00DFe x"), u16(u"stra\u00DFeX"), u16(u"Stra\u00DFeX"), u16(u"stra\u00DFe_x"),
         u16(u"stra\u00DFe-x"), QStringLiteral("STRASSE_X")},
        // No words: the two camel styles leave the input alone, the joined styles give nothing.
        {QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---"), QString(), QString(), QString()},
        {QStringLiteral(" \t\n "), QStringLiteral(" \t\n "), QStringLiteral(" \t\n "), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString(), QString(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input.toStdString());
        // All five checks run for each row even if one fails, so a splitting mistake shows up in
        // every style at once, while a joining mistake shows up in one.
        EXPECT_EQ(toCamelCase(row.input), row.camel);
        EXPECT_EQ(toPascalCase(row.input), row.pascal);
        EXPECT_EQ(toSnakeCase(row.input), row.snake);
        EXPECT_EQ(toKebabCase(row.input), row.kebab);
        EXPECT_EQ(toConstantCase(row.input), row.constant);
    }
}

// Letters are lowered and folded to ASCII, apostrophes vanish, and each remaining run of other
// characters becomes one hyphen, with none at either end. In the first row ": " gives a single
// hyphen, "Chef's" becomes "chefs" and the final "!" leaves nothing behind.
TEST(CaseTransforms, Slugify) {
    expectAll(
        slugify,
        {
            {u16(u"Cr\u00E8me Br\u00FBl\u00E9e: the Chef's Recipe!"), QStringLiteral("creme-brulee-the-chefs-recipe")},
            {u16(u"Stra\u00DFe"), QStringLiteral("strasse")},
            // A separate combining accent is not a letter: it leaves a hyphen.
            {u16(u"cafe\u0301 ole"), QStringLiteral("cafe-ole")},
            {u16(u"fe\u0301te"), QStringLiteral("fe-te")},
            {u16(u"don\u2019t \u2018quote\u2019 me"), QStringLiteral("dont-quote-me")},
            {QStringLiteral("--Hello__World--"), QStringLiteral("hello-world")},
            {QStringLiteral("Version 2.0"), QStringLiteral("version-2-0")},
            {u16(u"\u00C6r\u00F8 \u0152uvre \u00DEorn \u0141\u00F3d\u017A"), QStringLiteral("aero-oeuvre-thorn-lodz")},
            // Letters outside the folding table are dropped like punctuation.
            {u16(u"na\u00EFve \u65E5\u672C city"), QStringLiteral("naive-city")},
            {QStringLiteral("!!! ???"), QString()},
            {QString(), QString()},
        });
}

TEST(CaseTransforms, SlugFoldsEveryTableEntry) {
    const Case rows[] = {
        {u16(u"\u00E1\u00E0\u00E2\u00E4\u00E3\u00E5\u0101\u0103\u0105"), QStringLiteral("aaaaaaaaa")},
        {u16(u"\u00E7\u0107\u010D\u0109\u010B"), QStringLiteral("ccccc")},
        {u16(u"\u00E9\u00E8\u00EA\u00EB\u0113\u0115\u0117\u0119\u011B"), QStringLiteral("eeeeeeeee")},
        {u16(u"\u00ED\u00EC\u00EE\u00EF\u012B\u012D\u012F"), QStringLiteral("iiiiiii")},
        {u16(u"\u00F1\u0144\u0148"), QStringLiteral("nnn")},
        {u16(u"\u00F3\u00F2\u00F4\u00F6\u00F5\u00F8\u014D\u0151"), QStringLiteral("oooooooo")},
        {u16(u"\u00FA\u00F9\u00FB\u00FC\u016B\u016F\u0171"), QStringLiteral("uuuuuuu")},
        {u16(u"\u00FD\u00FF"), QStringLiteral("yy")},
        {u16(u"\u015B\u0161\u015F"), QStringLiteral("sss")},
        {u16(u"\u017E\u017A\u017C"), QStringLiteral("zzz")},
        {u16(u"\u0111\u00F0\u010F"), QStringLiteral("ddd")},
        {u16(u"\u0142\u013E"), QStringLiteral("ll")},
        {u16(u"\u0159\u0155"), QStringLiteral("rr")},
        {u16(u"\u0165"), QStringLiteral("t")},
        {u16(u"\u00FE"), QStringLiteral("th")},
        {u16(u"\u00DF"), QStringLiteral("ss")},
        {u16(u"\u00E6"), QStringLiteral("ae")},
        {u16(u"\u0153"), QStringLiteral("oe")},
    };
    for (const Case& row : rows) {
        EXPECT_EQ(slugify(row.input), row.expected) << row.expected.toStdString();
        // Capitals are lower-cased first, so they fold the same way.
        EXPECT_EQ(slugify(toUpperCase(row.input)), row.expected) << row.expected.toStdString();
    }
}

} // namespace
