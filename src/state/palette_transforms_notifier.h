/*
 * Holds the palette's content, derived from the filtered transforms, the query and the pins. All
 * three are kept by reference and read again on each recompute, so they must outlive this object.
 */
#pragma once

#include "core/utils/state_notifier.h"
#include "transforms/transform_search.h"

class FilteredTransformsNotifier;
class PinnedTransformsNotifier;
class SearchQueryNotifier;

// Pinned transforms first while no query is typed.
class PaletteTransformsNotifier final : public StateNotifier<PaletteTransforms> {
    Q_OBJECT
public:
    PaletteTransformsNotifier(FilteredTransformsNotifier& filtered, SearchQueryNotifier& query,
                              PinnedTransformsNotifier& pinned, QObject* parent = nullptr);

private:
    void recompute();
    FilteredTransformsNotifier& m_filtered;
    SearchQueryNotifier& m_query;
    PinnedTransformsNotifier& m_pinned;
};
