#pragma once

#include "core/utils/state_notifier.h"

// A counter holder: every request raises the counter by exactly one, so two
// requests in a row are two distinct changes. `request()` answers the previous value.
class RequestCounterNotifier : public StateNotifier<int> {
    Q_OBJECT
public:
    explicit RequestCounterNotifier(QObject* parent = nullptr) : StateNotifier(0, parent) {}
    int request() {
        const int previous = value();
        setValue(previous + 1);
        return previous;
    }
};
