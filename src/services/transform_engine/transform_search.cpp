/*
 * Ranks transforms against a typed query and arranges the palette's list. Each transform gets a
 * sum of points from its name, id, keywords and description; those with no points drop out and the
 * rest are sorted by score. The palette step takes that filtered list and puts pinned entries in
 * front while the query is empty.
 */
#include "services/transform_engine/transform_search.h"

#include "core/utils/ecma_text.h"

#include <algorithm>

namespace {

int nameScore(const QString& name, const QString& query) {
    if (name == query)
        return 20;
    if (name.startsWith(query))
        return 15;
    if (name.contains(query))
        return 10;
    return 0;
}

int keywordScore(const QString& keyword, const QString& query) {
    if (keyword == query)
        return 12;
    if (keyword.startsWith(query))
        return 8;
    if (keyword.contains(query))
        return 3;
    return 0;
}

// Expects a lower-cased query. For "snake", case.snake scores 15 (name prefix) + 5 (id) + 12
// (exact keyword) + 1 (description) = 33, while case.constant gets only 3, from its keyword
// "screaming snake".
int scoreOf(const TransformDefinition& transform, const QString& query) {
    int score = nameScore(ecmaToLower(transform.name), query);
    if (ecmaToLower(transform.id).contains(query))
        score += 5;
    for (const QString& keyword : transform.keywords)
        score += keywordScore(ecmaToLower(keyword), query);
    if (ecmaToLower(transform.description).contains(query))
        score += 1;
    return score;
}

} // namespace

QList<TransformDefinition> searchTransforms(const QList<TransformDefinition>& transforms, const QString& query) {
    // Only a truly empty query lists everything; blanks are not trimmed and are searched for as
    // typed.
    if (query.isEmpty())
        return transforms;
    const QString folded = ecmaToLower(query);
    struct Match {
        int score;
        qsizetype index;
    };
    std::vector<Match> matches;
    matches.reserve(transforms.size());
    for (qsizetype i = 0; i < transforms.size(); ++i) {
        const int score = scoreOf(transforms[i], folded);
        if (score > 0)
            matches.push_back({score, i});
    }
    // Equal scores keep their catalogue order.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.score > b.score; });
    QList<TransformDefinition> result;
    result.reserve(qsizetype(matches.size()));
    for (const Match& match : matches)
        result.append(transforms[match.index]);
    return result;
}

PaletteTransforms paletteTransformsFor(const QList<TransformDefinition>& filtered, const QString& query,
                                       const QStringList& pinnedIds) {
    PaletteTransforms palette;
    if (!query.isEmpty() || pinnedIds.isEmpty()) {
        palette.transforms = filtered;
        return palette;
    }
    // The set serves lookups only: pinned entries follow the order of the filtered list, not the
    // order of pinning, and ids absent from that list are ignored.
    const QSet<QString> pinned(pinnedIds.begin(), pinnedIds.end());
    for (const TransformDefinition& transform : filtered) {
        if (pinned.contains(transform.id))
            palette.transforms.append(transform);
    }
    palette.pinnedCount = int(palette.transforms.size());
    // Pinned entries appear twice, since the full list follows them. With A, B, C filtered and C,
    // A pinned, the result is A, C, A, B, C and pinnedCount is 2.
    palette.transforms += filtered;
    return palette;
}
