#pragma once

#include "core/utils/state_notifier.h"

#include <QString>
#include <QStringList>

class PreferenceStore;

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
    // The first occurrence of each entry, in order; linear, so a long
    // hand-edited list does not slow the start.
    static QStringList uniqueInOrder(const QStringList& entries);

private:
    PreferenceStore& m_store;
    QString m_key;
};
