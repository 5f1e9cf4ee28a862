#include "state/persisted_id_set_notifier.h"

#include "core/preferences/preference_store.h"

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
