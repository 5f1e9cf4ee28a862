/*
 * Checks text helpers that have to agree with ECMAScript where Qt's own case, white space or
 * pattern rules may differ.
 */
#include "core/utils/ecma_text.h"

#include <gtest/gtest.h>

TEST(EcmaText, LowerCaseUsesFinalSigma) {
    EXPECT_EQ(ecmaToLower(QStringLiteral("ΟΔΟΣ")), QStringLiteral("οδος"));
    // One letter becomes two here, so the result can be longer than the input.
    EXPECT_EQ(ecmaToUpper(QStringLiteral("straße")), QStringLiteral("STRASSE"));
}

TEST(EcmaText, TrimUsesEcmaWhitespace) {
    EXPECT_EQ(ecmaTrim(QString::fromUtf16(u"\uFEFF\u00A0 a b\u3000\n")), QStringLiteral("a b"));
    // U+0085 is not white space in ECMAScript.
    EXPECT_EQ(ecmaTrim(QString::fromUtf16(u"\u0085a")), QString::fromUtf16(u"\u0085a"));
}

TEST(EcmaText, CodePointsCountSurrogatePairsOnce) {
    // The text has four UTF-16 units, as the emoji takes two of them.
    EXPECT_EQ(codePointCount(QString::fromUtf16(u"a\U0001F600b")), 3);
    EXPECT_EQ(codePointCount(u""), 0);
}

TEST(EcmaText, PatternMeaningFollowsEcmaScript) {
    struct Case {
        QString pattern;
        QString subject;
        bool matches;
    };
    // By default the engine behind QRegularExpression lets $ match before a final newline and .
    // match \r, which these rows rule out. Inside brackets both are plain characters.
    const Case cases[] = {
        {QStringLiteral("^a\\sb$"), QString::fromUtf16(u"a\uFEFFb"), true},
        {QStringLiteral("^a\\sb$"), QString::fromUtf16(u"a\u0085b"), false},
        {QStringLiteral("^[\\s_]+$"), QString::fromUtf16(u"_\u2028_"), true},
        {QStringLiteral("^a\\Sb$"), QStringLiteral("axb"), true},
        {QStringLiteral("^a\\Sb$"), QStringLiteral("a b"), false},
        {QStringLiteral("^a.b$"), QStringLiteral("a\rb"), false},
        {QStringLiteral("^a.b$"), QStringLiteral("axb"), true},
        {QStringLiteral("^ab$"), QStringLiteral("ab\n"), false},
        {QStringLiteral("^\\d$"), QString::fromUtf16(u"\u0663"), false},
        {QStringLiteral("^[.$]+$"), QStringLiteral(".$"), true},
    };
    for (const Case& c : cases) {
        QRegularExpression regex = ecmaRegex(c.pattern);
        // An invalid pattern matches nothing, so the rows that expect no match would pass
        // unnoticed without this.
        ASSERT_TRUE(regex.isValid()) << c.pattern.toStdString();
        EXPECT_EQ(regex.match(c.subject).hasMatch(), c.matches) << c.pattern.toStdString();
    }
}
