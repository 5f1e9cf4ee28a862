/*
 * Keeps a search result in step with two sources: a change of the catalogue or of the query runs
 * the whole search again.
 */
#include "state/filtered_transforms_notifier.h"

#include "state/all_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "transforms/transform_search.h"

FilteredTransformsNotifier::FilteredTransformsNotifier(AllTransformsNotifier& all, SearchQueryNotifier& query,
                                                       QObject* parent)
    : StateNotifier({}, parent), m_all(all), m_query(query) {
    // The first result is computed here because connecting to a signal replays no earlier change.
    recompute();
    connect(&m_all, &StateNotifierBase::changed, this, &FilteredTransformsNotifier::recompute);
    connect(&m_query, &StateNotifierBase::changed, this, &FilteredTransformsNotifier::recompute);
}

void FilteredTransformsNotifier::recompute() {
    setValue(searchTransforms(m_all.value(), m_query.value()));
}
