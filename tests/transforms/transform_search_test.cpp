/*
 * Checks how a query filters and ranks transforms, and how the palette puts pinned ones in front.
 * Some tests search the real catalogue, others a small list built by local(), where the text that
 * can match is fully known. Results are reduced to ids by idsOf(), so the assertions compare
 * membership and order together.
 */
#include "transforms/transform_registry.h"
#include "transforms/transform_search.h"

#include <gtest/gtest.h>

namespace {

// Keeps the order of the input, which is what the ranking tests compare.
QStringList idsOf(const QList<TransformDefinition>& transforms) {
    QStringList ids;
    for (const TransformDefinition& transform : transforms)
        ids.append(transform.id);
    return ids;
}

// Builds a transform that returns its text unchanged. The category is the same for all of them, so
// entries differ just in the id, name, description and keywords a test passes.
TransformDefinition local(const QString& id, const QString& name, const QString& description,
                          const QStringList& keywords = {}) {
    return makeLocalTransform(id, name, description, TransformCategory::formatting, keywords,
                              [](const QString& text) { return text; });
}

} // namespace

TEST(SearchTransforms, EmptyQueryReturnsTheListUnchanged) {
    const QList<TransformDefinition> all = TransformRegistry().all();
    EXPECT_EQ(idsOf(searchTransforms(all, QString())), idsOf(all));
}

TEST(SearchTransforms, UpperRanksUppercaseBeforePascalCase) {
    const QList<TransformDefinition> all = TransformRegistry().all();
    // The whole result is compared, so a further catalogue entry that matches "upper" would fail
    // this test even if it ranked last.
    EXPECT_EQ(idsOf(searchTransforms(all, QStringLiteral("upper"))),
              (QStringList{QStringLiteral("case.upper"), QStringLiteral("case.pascal")}));
    EXPECT_EQ(idsOf(searchTransforms(all, QStringLiteral("UPPER"))),
              idsOf(searchTransforms(all, QStringLiteral("upper"))));
}

TEST(SearchTransforms, QueryIsNotTrimmed) {
    const QList<TransformDefinition> all = TransformRegistry().all();
    for (const TransformDefinition& match : searchTransforms(all, QStringLiteral("upper "))) {
        // The fields are joined with a bar, so a match cannot run from the end of one field into
        // the next. Were the query trimmed, the hits for "upper" would come back, and each would
        // still need "upper " with its space somewhere in this text.
        const QString haystack =
            (match.name + u'|' + match.id + u'|' + match.keywords.join(u'|') + u'|' + match.description).toLower();
        EXPECT_TRUE(haystack.contains(QStringLiteral("upper "))) << match.id.toStdString();
    }
}

TEST(SearchTransforms, ScoresFollowNameIdKeywordAndDescriptionWeights) {
    // Each transform matches "tab" in exactly one way; the expected order is by score.
    const QList<TransformDefinition> list = {
        local(QStringLiteral("x.one"), QStringLiteral("Other"), QStringLiteral("has tab inside")),      // 1
        local(QStringLiteral("x.two"), QStringLiteral("Table"), QStringLiteral("-")),                   // 15
        local(QStringLiteral("x.tab"), QStringLiteral("Other"), QStringLiteral("-")),                   // 5
        local(QStringLiteral("x.three"), QStringLiteral("Tab"), QStringLiteral("-")),                   // 20
        local(QStringLiteral("x.four"), QStringLiteral("Stable"), QStringLiteral("-")),                 // 10
        local(QStringLiteral("x.five"), QStringLiteral("Other"), QStringLiteral("-"), {"tab", "tabs"}), // 12 + 8
        local(QStringLiteral("x.six"), QStringLiteral("Other"), QStringLiteral("-"), {"stab"}),         // 3
        local(QStringLiteral("x.seven"), QStringLiteral("Nothing"), QStringLiteral("-")),               // 0
    };
    // Keyword scores add up: "tab" gives x.five 12 for the equal word and 8 for "tabs", which
    // starts with it. That makes 20, level with x.three, and the earlier list position decides.
    // x.seven scores 0 and is left out. The upper-case query shows that case plays no part.
    EXPECT_EQ(idsOf(searchTransforms(list, QStringLiteral("TAB"))),
              (QStringList{"x.three", "x.five", "x.two", "x.four", "x.tab", "x.six", "x.one"}));
}

TEST(SearchTransforms, EqualScoresKeepInputOrder) {
    QList<TransformDefinition> list;
    for (int i = 0; i < 20; ++i)
        list.append(local(QStringLiteral("x.%1").arg(i), QStringLiteral("Same"), QStringLiteral("-")));
    // Needs a stable sort. Breaking ties by id text would put x.10 before x.2 and fail.
    EXPECT_EQ(idsOf(searchTransforms(list, QStringLiteral("same"))), idsOf(list));
}

TEST(SearchTransforms, DescriptionOnlyMatchSortsLast) {
    const QList<TransformDefinition> all = TransformRegistry().all();
    const QList<TransformDefinition> found = searchTransforms(all, QStringLiteral("indentation"));
    // first() must not be called on an empty list, so the test stops here if nothing matched.
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().id, QStringLiteral("dev.json_format"));
    EXPECT_TRUE(searchTransforms(all, QStringLiteral("zzzz-no-such-thing")).isEmpty());
}

TEST(PaletteTransforms, PinnedLeadOnlyWithoutQuery) {
    const QList<TransformDefinition> list = {
        local(QStringLiteral("a.one"), QStringLiteral("One"), QStringLiteral("-")),
        local(QStringLiteral("a.two"), QStringLiteral("Two"), QStringLiteral("-")),
        local(QStringLiteral("a.three"), QStringLiteral("Three"), QStringLiteral("-")),
    };
    // Pinned order in the result follows the list, not the pin order; unknown pins are ignored.
    const PaletteTransforms pinned = paletteTransformsFor(
        list, QString(), {QStringLiteral("a.three"), QStringLiteral("gone"), QStringLiteral("a.one")});
    // pinnedCount tells how many leading entries form the pinned block. The pinned transforms
    // appear again in the full list behind it: 2 + 3 gives five entries, and the unknown pin adds
    // none.
    EXPECT_EQ(pinned.pinnedCount, 2);
    EXPECT_EQ(idsOf(pinned.transforms), (QStringList{"a.one", "a.three", "a.one", "a.two", "a.three"}));

    // Once a query is typed, a pin no longer adds a leading entry.
    const PaletteTransforms typed = paletteTransformsFor(list, QStringLiteral("o"), {QStringLiteral("a.three")});
    EXPECT_EQ(typed.pinnedCount, 0);
    EXPECT_EQ(idsOf(typed.transforms), idsOf(list));

    const PaletteTransforms none = paletteTransformsFor(list, QString(), {});
    EXPECT_EQ(none.pinnedCount, 0);
    EXPECT_EQ(idsOf(none.transforms), idsOf(list));
}

TEST(SearchTransforms, PreparedKeysGiveTheSameRankingAsFoldingOnTheFly) {
    const QList<TransformDefinition> prepared = TransformRegistry().all();
    // The lists share their data until the loop below takes mutable references, which detaches
    // this one. Clearing its searchKeys therefore leaves those in prepared untouched.
    QList<TransformDefinition> plain = prepared;
    for (TransformDefinition& transform : plain)
        transform.searchKeys.reset();
    // The queries mix upper case, a non-ASCII ellipsis, Greek capitals and a trailing space, where
    // two ways of folding text could drift apart.
    for (const QString& query : {"e", "JSON", "to…", "trans", "ΣΟ", "line "})
        EXPECT_EQ(idsOf(searchTransforms(prepared, query)), idsOf(searchTransforms(plain, query)))
            << query.toStdString();
}
