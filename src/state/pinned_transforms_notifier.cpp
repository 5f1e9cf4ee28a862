/*
 * Binds the shared id-set behaviour to the preference key for pins.
 */
#include "state/pinned_transforms_notifier.h"

PinnedTransformsNotifier::PinnedTransformsNotifier(PreferenceStore& store, QObject* parent)
    : PersistedIdSetNotifier(store, QStringLiteral("pinned_transform_ids"), parent) {}
