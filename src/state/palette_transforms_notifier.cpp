/*
 * Combines the filtered list, the query and the pins into one palette value, rebuilt in full when
 * the filtered list or the pins signal a change.
 */
#include "state/palette_transforms_notifier.h"

#include "state/filtered_transforms_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"

PaletteTransformsNotifier::PaletteTransformsNotifier(FilteredTransformsNotifier& filtered, SearchQueryNotifier& query,
                                                     PinnedTransformsNotifier& pinned, QObject* parent)
    : StateNotifier({}, parent), m_filtered(filtered), m_query(query), m_pinned(pinned) {
    recompute();
    // The filtered list already follows the query, so the query alone needs no extra hook.
    connect(&m_filtered, &StateNotifierBase::changed, this, &PaletteTransformsNotifier::recompute);
    connect(&m_pinned, &StateNotifierBase::changed, this, &PaletteTransformsNotifier::recompute);
}

void PaletteTransformsNotifier::recompute() {
    // The query is read here without a connection of its own: when the filtered list signals after
    // a query change, the query already holds its new text.
    setValue(paletteTransformsFor(m_filtered.value(), m_query.value(), m_pinned.value()));
}
