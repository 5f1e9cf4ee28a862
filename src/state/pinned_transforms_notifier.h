#pragma once

#include "state/persisted_id_set_notifier.h"

// The pinned transforms, stored under "pinned_transform_ids".
class PinnedTransformsNotifier final : public PersistedIdSetNotifier {
    Q_OBJECT
public:
    explicit PinnedTransformsNotifier(PreferenceStore& store, QObject* parent = nullptr);
};
