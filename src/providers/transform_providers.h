#pragma once

#include "core/models/transform_definition.h"
#include "providers/state_notifier.h"
#include "services/transform_engine/transform_registry.h"
#include "services/transform_engine/transform_search.h"

#include <QList>
#include <QStringList>
#include <optional>

class AppSettingsNotifier;
class CustomPresetsNotifier;
class PreferenceStore;

// Holder `allTransformsProvider`: the built-ins, then the custom presets, then
// the translation favourites. Recomputed when the presets change or when the
// favourites list changes (other settings changes leave it alone).
class AllTransformsNotifier final : public StateNotifier<QList<TransformDefinition>> {
    Q_OBJECT
public:
    AllTransformsNotifier(const TransformRegistry& registry, CustomPresetsNotifier& presets,
                          AppSettingsNotifier& settings, QObject* parent = nullptr);

private:
    void recompute();
    const TransformRegistry& m_registry;
    CustomPresetsNotifier& m_presets;
    AppSettingsNotifier& m_settings;
    QStringList m_languages;
};

// Holder `searchQueryProvider`: the text typed in a search field; not persisted.
class SearchQueryNotifier final : public StateNotifier<QString> {
    Q_OBJECT
public:
    using StateNotifier::StateNotifier;
    void set(const QString& query) {
        if (query != value())
            setValue(query);
    }
    void clear() { set(QString()); }
};

// Holder `filteredTransformsProvider`: searchTransforms(all, query).
class FilteredTransformsNotifier final : public StateNotifier<QList<TransformDefinition>> {
    Q_OBJECT
public:
    FilteredTransformsNotifier(AllTransformsNotifier& all, SearchQueryNotifier& query, QObject* parent = nullptr);

private:
    void recompute();
    AllTransformsNotifier& m_all;
    SearchQueryNotifier& m_query;
};

// An ordered set of ids persisted as a string list under one preference key.
// Every change publishes first, then writes the whole list.
class PersistedIdSetNotifier : public StateNotifier<QStringList> {
    Q_OBJECT
public:
    PersistedIdSetNotifier(PreferenceStore& store, QString preferenceKey, QObject* parent = nullptr);
    bool contains(const QString& id) const { return value().contains(id); }
    // Removes the id when present, else appends it.
    void toggle(const QString& id);

protected:
    void publishAndStore(QStringList ids);

private:
    PreferenceStore& m_store;
    QString m_key;
};

// Holder `pinnedTransformsProvider` ("pinned_transform_ids").
class PinnedTransformsNotifier final : public PersistedIdSetNotifier {
    Q_OBJECT
public:
    explicit PinnedTransformsNotifier(PreferenceStore& store, QObject* parent = nullptr);
};

// Holder `expandedGroupsProvider` ("sidebar_expanded_groups").
class ExpandedGroupsNotifier final : public PersistedIdSetNotifier {
    Q_OBJECT
public:
    explicit ExpandedGroupsNotifier(PreferenceStore& store, QObject* parent = nullptr);
    void setExpanded(const QStringList& keys);
    void collapseAll() { setExpanded({}); }
};

// Holder `paletteTransformsProvider`: pinned transforms first while no query is typed.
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

// Holder `selectedTransformIdProvider`: the highlighted transform of the open view.
class SelectedTransformIdNotifier final : public StateNotifier<std::optional<QString>> {
    Q_OBJECT
public:
    explicit SelectedTransformIdNotifier(QObject* parent = nullptr) : StateNotifier(std::nullopt, parent) {}
    void select(const std::optional<QString>& id) {
        if (id != value())
            setValue(id);
    }
};
