#include "providers/transform_providers.h"

#include "core/preferences/preference_store.h"
#include "providers/custom_presets_provider.h"
#include "providers/settings_provider.h"
#include "services/transform_engine/transforms/custom_transforms.h"
#include "services/transform_engine/transforms/translation_transforms.h"

#include <QSet>

namespace {

// The first occurrence of each entry, in order; linear, so a long hand-edited
// list does not slow the start.
QStringList uniqueInOrder(const QStringList& entries) {
    QStringList unique;
    QSet<QString> seen;
    for (const QString& entry : entries) {
        if (!seen.contains(entry)) {
            seen.insert(entry);
            unique.append(entry);
        }
    }
    return unique;
}

} // namespace

AllTransformsNotifier::AllTransformsNotifier(const TransformRegistry& registry, CustomPresetsNotifier& presets,
                                             AppSettingsNotifier& settings, QObject* parent)
    : StateNotifier({}, parent), m_registry(registry), m_presets(presets), m_settings(settings),
      m_languages(settings.value().translationLanguages) {
    recompute();
    connect(&m_presets, &StateNotifierBase::changed, this, &AllTransformsNotifier::recompute);
    connect(&m_settings, &StateNotifierBase::changed, this, [this] {
        // Only the favourites list feeds the catalogue.
        if (m_settings.value().translationLanguages == m_languages)
            return;
        m_languages = m_settings.value().translationLanguages;
        recompute();
    });
}

void AllTransformsNotifier::recompute() {
    QList<TransformDefinition> transforms = m_registry.all();
    transforms += customPresetTransforms(m_presets.value());
    transforms += translationTransformsFor(m_languages);
    // An id names one transform. Hand-edited data can repeat one (two presets
    // sharing an id, a language listed twice); the first keeps it, as the
    // search and the runners only ever find the first anyway.
    QSet<QString> ids;
    transforms.removeIf([&ids](const TransformDefinition& transform) {
        if (ids.contains(transform.id))
            return true;
        ids.insert(transform.id);
        return false;
    });
    prepareForSearch(transforms);
    setValue(std::move(transforms));
}

FilteredTransformsNotifier::FilteredTransformsNotifier(AllTransformsNotifier& all, SearchQueryNotifier& query,
                                                       QObject* parent)
    : StateNotifier({}, parent), m_all(all), m_query(query) {
    recompute();
    connect(&m_all, &StateNotifierBase::changed, this, &FilteredTransformsNotifier::recompute);
    connect(&m_query, &StateNotifierBase::changed, this, &FilteredTransformsNotifier::recompute);
}

void FilteredTransformsNotifier::recompute() {
    setValue(searchTransforms(m_all.value(), m_query.value()));
}

PersistedIdSetNotifier::PersistedIdSetNotifier(PreferenceStore& store, QString preferenceKey, QObject* parent)
    : StateNotifier({}, parent), m_store(store), m_key(std::move(preferenceKey)) {
    // The store is already loaded, so the stored list is available at once.
    // Read tolerantly: entries that are not texts are skipped, repeats count once.
    if (const std::optional<QStringList> stored = m_store.getStrings(m_key))
        setValue(uniqueInOrder(*stored));
}

void PersistedIdSetNotifier::toggle(const QString& id) {
    QStringList ids = value();
    if (!ids.removeOne(id))
        ids.append(id);
    publishAndStore(std::move(ids));
}

void PersistedIdSetNotifier::publishAndStore(QStringList ids) {
    setValue(ids);
    m_store.setStringList(m_key, ids);
}

PinnedTransformsNotifier::PinnedTransformsNotifier(PreferenceStore& store, QObject* parent)
    : PersistedIdSetNotifier(store, QStringLiteral("pinned_transform_ids"), parent) {}

ExpandedGroupsNotifier::ExpandedGroupsNotifier(PreferenceStore& store, QObject* parent)
    : PersistedIdSetNotifier(store, QStringLiteral("sidebar_expanded_groups"), parent) {}

void ExpandedGroupsNotifier::setExpanded(const QStringList& keys) {
    publishAndStore(uniqueInOrder(keys));
}

PaletteTransformsNotifier::PaletteTransformsNotifier(FilteredTransformsNotifier& filtered, SearchQueryNotifier& query,
                                                     PinnedTransformsNotifier& pinned, QObject* parent)
    : StateNotifier({}, parent), m_filtered(filtered), m_query(query), m_pinned(pinned) {
    recompute();
    // The filtered list already follows the query, so the query alone needs no extra hook.
    connect(&m_filtered, &StateNotifierBase::changed, this, &PaletteTransformsNotifier::recompute);
    connect(&m_pinned, &StateNotifierBase::changed, this, &PaletteTransformsNotifier::recompute);
}

void PaletteTransformsNotifier::recompute() {
    setValue(paletteTransformsFor(m_filtered.value(), m_query.value(), m_pinned.value()));
}
