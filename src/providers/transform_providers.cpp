#include "providers/transform_providers.h"

#include "core/preferences/preference_store.h"
#include "providers/custom_presets_provider.h"
#include "providers/settings_provider.h"
#include "services/transform_engine/transforms/custom_transforms.h"
#include "services/transform_engine/transforms/translation_transforms.h"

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
    if (const std::optional<QStringList> stored = m_store.getStringList(m_key)) {
        QStringList unique;
        for (const QString& id : *stored) {
            if (!unique.contains(id))
                unique.append(id);
        }
        setValue(unique);
    }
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
    QStringList unique;
    for (const QString& key : keys) {
        if (!unique.contains(key))
            unique.append(key);
    }
    publishAndStore(std::move(unique));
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
