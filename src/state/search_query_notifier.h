#pragma once

#include "core/utils/state_notifier.h"

#include <QString>

// The text typed in a search field; not persisted.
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
