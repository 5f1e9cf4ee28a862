/*
 * A derived list, recomputed in full from two other notifiers. Both are held by reference and read
 * on each recompute, so they must outlive it.
 */
#pragma once

#include "core/models/transform_definition.h"
#include "core/utils/state_notifier.h"

#include <QList>

class AllTransformsNotifier;
class SearchQueryNotifier;

// searchTransforms(all, query) over the whole catalogue.
class FilteredTransformsNotifier final : public StateNotifier<QList<TransformDefinition>> {
    Q_OBJECT
public:
    FilteredTransformsNotifier(AllTransformsNotifier& all, SearchQueryNotifier& query, QObject* parent = nullptr);

private:
    void recompute();
    AllTransformsNotifier& m_all;
    SearchQueryNotifier& m_query;
};
