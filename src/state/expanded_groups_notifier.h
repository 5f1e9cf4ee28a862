#pragma once

#include "state/persisted_id_set_notifier.h"

// The groups unfolded in the full window, stored under "sidebar_expanded_groups".
class ExpandedGroupsNotifier final : public PersistedIdSetNotifier {
    Q_OBJECT
public:
    explicit ExpandedGroupsNotifier(PreferenceStore& store, QObject* parent = nullptr);
    void setExpanded(const QStringList& keys);
    void collapseAll() { setExpanded({}); }
};
