#include "core/utils/text_stats.h"

#include <gtest/gtest.h>

TEST(TextStats, CountsCodeUnitsWordsAndLines) {
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("0 chars · 0 words · 0 lines")},
        {QStringLiteral("a b\n"), QStringLiteral("4 chars · 2 words · 2 lines")},
        {QStringLiteral("x"), QStringLiteral("1 chars · 1 words · 1 lines")},
        {QStringLiteral("   \n\t"), QStringLiteral("5 chars · 0 words · 2 lines")},
        {QStringLiteral("\n"), QStringLiteral("1 chars · 0 words · 2 lines")},
        // Carriage returns separate words but not lines.
        {QStringLiteral("one\r\ntwo\rthree"), QStringLiteral("14 chars · 3 words · 2 lines")},
        // Unicode spaces and separators count as white space; U+0085 does not.
        {QString::fromUtf16(u"a\u00A0b\u2028c\u3000\u2003d\uFEFF"), QStringLiteral("9 chars · 4 words · 1 lines")},
        {QString::fromUtf16(u"a\u0085b"), QStringLiteral("3 chars · 1 words · 1 lines")},
        // A character outside the BMP is two code units.
        {QString::fromUtf16(u"\U0001F600 ok"), QStringLiteral("5 chars · 2 words · 1 lines")},
        {QStringLiteral("  lead  and   trail  "), QStringLiteral("21 chars · 3 words · 1 lines")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTextStats(c.text), c.expected) << c.text.toStdString();
}
