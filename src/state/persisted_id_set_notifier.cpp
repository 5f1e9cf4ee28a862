#include "state/persisted_id_set_notifier.h"

#include "core/preferences/preference_store.h"

#include <QSet>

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

QStringList PersistedIdSetNotifier::uniqueInOrder(const QStringList& entries) {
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
