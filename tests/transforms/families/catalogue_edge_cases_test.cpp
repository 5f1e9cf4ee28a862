// Edge cases users meet with the local transforms, run through the catalogue
// as the palette, the editor and the command line run them: what each one
// does with byte-order marks, stray carriage returns, tables whose rows and
// header disagree, wrapped or non-ASCII encodings and references to no
// character.
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"

#include <gtest/gtest.h>

namespace {

struct EdgeCase {
    const char* name;
    const char* id;
    QString input;
    QString expected;
    bool failed = false;
};

QString u16(const char16_t* text) {
    return QString::fromUtf16(text);
}

const QString kReplacement = QString(QChar(0xFFFD));

} // namespace

TEST(CatalogueEdgeCasesTest, EachTransformHandlesTheShapesUsersPaste) {
    const EdgeCase cases[] = {
        // A byte-order mark before a CSV header marks the encoding; it is not
        // part of the first column's name.
        {"BOM before the CSV header", "dev.csv_to_json", u16(u"\uFEFFname,city\nAnn,Oslo"),
         QStringLiteral("[\n  {\n    \"name\": \"Ann\",\n    \"city\": \"Oslo\"\n  }\n]")},
        {"BOM alone is empty CSV", "dev.csv_to_json", u16(u"\uFEFF"), QStringLiteral("[]")},
        // Rows longer than the header lose their extra fields; a repeated or
        // blank name is one key that reads its last column.
        {"fields past the header", "dev.csv_to_json", QStringLiteral("a\n1,2,3"),
         QStringLiteral("[\n  {\n    \"a\": \"1\"\n  }\n]")},
        {"repeated and blank names", "dev.csv_to_json", QStringLiteral("a,,a,\n1,2,3,4"),
         QStringLiteral("[\n  {\n    \"a\": \"3\",\n    \"\": \"4\"\n  }\n]")},
        // Elements that are not objects give a line of empty fields each.
        {"array of numbers to CSV", "dev.json_to_csv", QStringLiteral("[1,2]"), QStringLiteral("\n\n")},
        // A numeric reference names a code point: NUL and the surrogate halves
        // (never characters of their own) become U+FFFD, a pair of half
        // references two of them.
        {"reference to NUL", "encoding.html_decode", QStringLiteral("a&#0;b&#x0;c"),
         QStringLiteral("a") + kReplacement + QStringLiteral("b") + kReplacement + QStringLiteral("c")},
        {"references to both surrogate halves", "encoding.html_decode", QStringLiteral("&#xD83D;&#xDE00;"),
         kReplacement + kReplacement},
        {"decimal references to surrogate halves", "encoding.html_decode", QStringLiteral("&#55357;&#56832;!"),
         kReplacement + kReplacement + u'!'},
        {"reference to an emoji", "encoding.html_decode", QStringLiteral("&#x1F600;"), u16(u"\U0001F600")},
        // Escapes in the JSON and Unicode forms are UTF-16 units, so a pair joins.
        {"escaped surrogate pair", "encoding.unicode_unescape", QStringLiteral("\\ud83d\\ude00"), u16(u"\U0001F600")},
        // Line endings: Trim counts a carriage return as white space; the line
        // transforms split at line feeds only and keep a carriage return as
        // part of its line.
        {"trim of CRLF text", "format.trim", QStringLiteral("a \r\nb\r\n"), QStringLiteral("a\nb\n")},
        {"blank lines of CRLF text", "format.remove_blank_lines", QStringLiteral("a\r\n\r\nb\r\n"),
         QStringLiteral("a\r\nb\r")},
        {"sort of CRLF text", "format.sort_lines", QStringLiteral("b\r\na"), QStringLiteral("a\nb\r")},
        // Capitals after any character that is not one start a word.
        {"CONSTANT_CASE of its own output", "case.constant", QStringLiteral("IT'S_OK"), QStringLiteral("IT'_S_OK")},
        {"CONSTANT_CASE of prose", "case.constant", QStringLiteral("it's ok"), QStringLiteral("IT'S_OK")},
        // Percent-encoded text is ASCII; Base64 is one unbroken run.
        {"URL text with a literal é", "encoding.url_decode", u16(u"caf\u00E9%20au%20lait"),
         QStringLiteral("[Error: invalid URL-encoded input]"), true},
        {"Base64 wrapped at 4 characters", "encoding.base64_decode", QStringLiteral("aGVs\nbG8="),
         QStringLiteral("[Error: invalid Base64 input]"), true},
    };
    const QList<TransformDefinition> catalogue = TransformRegistry().all();
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TransformDefinition> transform = findTransform(catalogue, QString::fromLatin1(c.id));
        ASSERT_TRUE(transform);
        const LocalResult result = TransformExecutor::applyLocal(*transform, c.input);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.failed, c.failed);
    }
}
