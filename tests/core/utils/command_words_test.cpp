/*
 * Checks that command_words::split breaks a line into words by shell quoting rules while $(...),
 * ~, ; and * stay plain text, and that join quotes words so that split gives them back. A line
 * that split refuses comes back as an error message in the Result.
 */
#include "core/utils/command_words.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* line;
    QStringList words;
};

} // namespace

TEST(CommandWords, SplitsLikeAShellWithoutExpandingAnything) {
    // Pieces that touch form one word whatever their quoting, so a, 'b c', "d e" and f give "ab cd
    // ef". Empty quotes still count as a word.
    const SplitCase cases[] = {
        {"jq .", {"jq", "."}},
        {"  jq   '.items[]'  ", {"jq", ".items[]"}},
        {"sed -e 's/a b/c/g'", {"sed", "-e", "s/a b/c/g"}},
        {R"(printf "%s\n" "say \"hi\" \\ \$HOME")", {"printf", R"(%s\n)", R"(say "hi" \ $HOME)"}},
        {R"(echo a\ b c\'d)", {"echo", "a b", "c'd"}},
        {"echo $(rm -rf ~); ls *", {"echo", "$(rm", "-rf", "~);", "ls", "*"}},
        {"echo '' \"\" x", {"echo", "", "", "x"}},
        {"pandoc\t-f markdown\n-t html", {"pandoc", "-f", "markdown", "-t", "html"}},
        {"a'b c'\"d e\"f", {"ab cd ef"}},
        {"", {}},
    };
    for (const SplitCase& c : cases) {
        const Result<QStringList> words = command_words::split(QString::fromUtf8(c.line));
        ASSERT_TRUE(words) << c.line;
        EXPECT_EQ(words.value(), c.words) << c.line;
        // What join writes splits back to the same words.
        EXPECT_EQ(command_words::split(command_words::join(c.words)).value(), c.words) << c.line;
    }
}

TEST(CommandWords, UnclosedQuotesAndATrailingBackslashAreRefused) {
    EXPECT_EQ(command_words::split(u"jq '.items").error(), QStringLiteral("A quote is not closed."));
    EXPECT_EQ(command_words::split(u"echo \"abc").error(), QStringLiteral("A quote is not closed."));
    EXPECT_EQ(command_words::split(u"echo abc\\").error(), QStringLiteral("The line ends with a lone backslash."));
}

TEST(CommandWords, JoinQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(command_words::join({"jq", ".items[]"}), QStringLiteral("jq '.items[]'"));
    EXPECT_EQ(command_words::join({"sed", "s/a/b/", "-i.bak"}), QStringLiteral("sed s/a/b/ -i.bak"));
    // A single quote cannot stand inside single quotes, so join closes them, writes \' and opens
    // them again. The empty word needs quotes to survive at all.
    EXPECT_EQ(command_words::join({"echo", "it's", ""}), QStringLiteral("echo 'it'\\''s' ''"));
}
