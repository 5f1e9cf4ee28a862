#pragma once

#include "state/request_counter_notifier.h"

// Raised when the palette was just opened for a new capture.
class PaletteShowRequestNotifier final : public RequestCounterNotifier {
    Q_OBJECT
public:
    using RequestCounterNotifier::RequestCounterNotifier;
};
