/*
 * Drops repeated group keys, keeping the first of each in order, before the list is published and
 * stored.
 */
#include "state/expanded_groups_notifier.h"

ExpandedGroupsNotifier::ExpandedGroupsNotifier(PreferenceStore& store, QObject* parent)
    : PersistedIdSetNotifier(store, QStringLiteral("sidebar_expanded_groups"), parent) {}

void ExpandedGroupsNotifier::setExpanded(const QStringList& keys) {
    publishAndStore(uniqueInOrder(keys));
}
