/*
 * Ranks transforms against a typed query and arranges the palette's list. Names, ids, keywords and
 * descriptions are lower-cased into search keys, normally once when the catalogue is built, and
 * the query is folded by the same function, so scoring needs only plain string comparisons. The
 * palette step works on an already filtered list and puts pinned entries in front.
 */
#include "transforms/transform_search.h"

#include "core/utils/ecma_text.h"

#include <algorithm>

namespace {

TransformSearchKeys foldedKeysOf(const TransformDefinition& transform) {
    TransformSearchKeys keys{
        ecmaToLower(transform.name), ecmaToLower(transform.id), ecmaToLower(transform.description), {}};
    keys.keywords.reserve(transform.keywords.size());
    for (const QString& keyword : transform.keywords)
        keys.keywords.append(ecmaToLower(keyword));
    return keys;
}

// Gives only the strongest match. Equality is tested first because an equal name also starts with
// and contains the query.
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

// Adds up all fields. For the query "json", a name "format json" (10), an id containing it (5) and
// a keyword "json" (12) make 27. Keywords are summed without a cap, so two exact ones (24)
// outweigh an exact name alone (20).
int scoreOf(const TransformSearchKeys& keys, const QString& query) {
    int score = nameScore(keys.name, query);
    if (keys.id.contains(query))
        score += 5;
    for (const QString& keyword : keys.keywords)
        score += keywordScore(keyword, query);
    if (keys.description.contains(query))
        score += 1;
    return score;
}

} // namespace

QList<TransformDefinition> searchTransforms(const QList<TransformDefinition>& transforms, const QString& query) {
    if (query.isEmpty())
        return transforms;
    const QString folded = ecmaToLower(query);
    struct Match {
        int score;
        qsizetype index;
    };
    // Holds indexes instead of definitions, so sorting moves small pairs; they stay valid because
    // `transforms` does not change here.
    std::vector<Match> matches;
    matches.reserve(transforms.size());
    for (qsizetype i = 0; i < transforms.size(); ++i) {
        const TransformDefinition& transform = transforms[i];
        // Lists that never went through prepareForSearch() still work; their keys are folded anew
        // for each query.
        const int score =
            transform.searchKeys ? scoreOf(*transform.searchKeys, folded) : scoreOf(foldedKeysOf(transform), folded);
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

void prepareForSearch(QList<TransformDefinition>& transforms) {
    for (TransformDefinition& transform : transforms) {
        // Existing keys are kept, so changing a name or keyword later does not update them.
        if (!transform.searchKeys)
            transform.searchKeys = std::make_shared<const TransformSearchKeys>(foldedKeysOf(transform));
    }
}

PaletteTransforms paletteTransformsFor(const QList<TransformDefinition>& filtered, const QString& query,
                                       const QStringList& pinnedIds) {
    PaletteTransforms palette;
    if (!query.isEmpty() || pinnedIds.isEmpty()) {
        palette.transforms = filtered;
        return palette;
    }
    // Used only for lookup: pinned entries appear in the order of `filtered`, and pinned ids not
    // found there are skipped.
    const QSet<QString> pinned(pinnedIds.begin(), pinnedIds.end());
    for (const TransformDefinition& transform : filtered) {
        if (pinned.contains(transform.id))
            palette.transforms.append(transform);
    }
    palette.pinnedCount = int(palette.transforms.size());
    // Pinned entries are listed twice on purpose of the layout: with A, B, C filtered and C, A
    // pinned, the list is A, C, A, B, C and pinnedCount is 2.
    palette.transforms += filtered;
    return palette;
}
