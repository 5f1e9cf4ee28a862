/*
 * Checks the version parser and the two comparisons built on it, using tables of literal strings.
 * Precedence cases go through a helper that parses both sides and returns the comparison's
 * sign-bearing result, while the skip rules and the parser are called directly. Loops add a scoped
 * trace so that a failure names the entry that caused it.
 */
#include "updates/version_compare.h"

#include <gtest/gtest.h>

namespace {

// EXPECT_TRUE records a failure but does not stop, so the final conditional keeps an empty
// optional from being dereferenced. The fallback 0 would satisfy an equality check, but the
// recorded failure still fails the test.
int order(const char* a, const char* b) {
    const auto left = SemanticVersion::parse(QString::fromUtf8(a));
    const auto right = SemanticVersion::parse(QString::fromUtf8(b));
    EXPECT_TRUE(left && right) << a << " / " << b;
    return left && right ? compareVersions(*left, *right) : 0;
}

TEST(VersionCompareTest, IsVersionAfterFollowsTheSkipRules) {
    struct Case {
        const char* candidate;
        std::optional<QString> reference;
        bool expected;
    };
    // Without a usable reference (absent, null or unparsable), a valid candidate counts as after
    // it. An unparsable candidate is rejected even when there is no reference.
    const Case cases[] = {
        {"1.5.0", std::nullopt, true},
        {"1.5.0", QString(), true},
        {"1.5.0", QStringLiteral("1.5.0"), false},
        {"1.5.1", QStringLiteral("1.5.0"), true},
        {"1.4.9", QStringLiteral("1.5.0"), false},
        {"banana", QStringLiteral("1.0.0"), false},
        {"banana", std::nullopt, false},
        {"1.0.0", QStringLiteral("banana"), true},
        {"1.5.0", QStringLiteral("1.5.0-rc.1"), true},
        {"1.5.0-rc.1", QStringLiteral("1.5.0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.candidate) + " vs " + c.reference.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(isVersionAfter(QString::fromUtf8(c.candidate), c.reference), c.expected);
    }
}

TEST(VersionCompareTest, PrecedenceFollowsSemanticVersioning) {
    // The precedence chain given by Semantic Versioning 2.0.0, plus numeric fields compared as numbers.
    const char* ascending[] = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
        "1.0.0",       "1.0.9",         "1.0.10",           "1.2.0",      "1.10.0",       "2.0.0",         "10.0.0"};
    // Only neighbours are compared, in both directions, so a new entry must go at its exact place
    // in the order.
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
        EXPECT_LT(order(ascending[i], ascending[i + 1]), 0);
        EXPECT_GT(order(ascending[i + 1], ascending[i]), 0);
    }
    EXPECT_EQ(order("1.4.2", "1.4.2"), 0);
    EXPECT_EQ(order("1.4.2+build.7", "1.4.2+other"), 0);
    EXPECT_EQ(order("1.4.2-rc.1+a", "1.4.2-rc.1"), 0);
    // The right-hand patch is the largest unsigned 64-bit value and the left one is larger still,
    // so fields must compare correctly beyond machine integer range.
    EXPECT_GT(order("1.0.99999999999999999999999", "1.0.18446744073709551615"), 0);
    // Leading zeros are accepted in the core fields and do not affect order.
    EXPECT_EQ(order("01.002.0003", "1.2.3"), 0);
    EXPECT_LT(order("1.0.0-2", "1.0.0-10"), 0);
    EXPECT_LT(order("1.0.0-999", "1.0.0-a"), 0);
    EXPECT_LT(order("1.0.0-B", "1.0.0-a"), 0); // ASCII order
}

TEST(VersionCompareTest, OnlyExactSemanticVersionsParse) {
    const char* rejected[] = {"",       "1.4",         "v1.4.2",        " 1.4.2",       "1.4.2 ", "1.4.2.0",
                              "1.4.2-", "1.4.2+",      "1.4.2-beta..1", "1.4.2-beta_1", "1.a.2",  "1..2",
                              "-1.4.2", "1.4.2-beta+", "banana",        "١.٢.٣",        "1.4.2-ü"};
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SemanticVersion::parse(QString::fromUtf8(text)).has_value());
    }
    const auto version = SemanticVersion::parse(QStringLiteral("1.5.0-beta.1+exp.sha-5114f85"));
    // Must be fatal, because the lines below dereference the optional.
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->major, QStringLiteral("1"));
    EXPECT_EQ(version->minor, QStringLiteral("5"));
    EXPECT_EQ(version->patch, QStringLiteral("0"));
    EXPECT_EQ(version->preRelease, (QStringList{"beta", "1"}));
    EXPECT_EQ(version->build, (QStringList{"exp", "sha-5114f85"}));
    // Only the first hyphen separates the pre-release; later ones belong to its identifiers, here
    // x-y-z and --.
    EXPECT_TRUE(SemanticVersion::parse(QStringLiteral("1.0.0-x-y-z.--")).has_value());
}

} // namespace
