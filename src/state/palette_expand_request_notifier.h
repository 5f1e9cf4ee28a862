#pragma once

#include "state/request_counter_notifier.h"

// Raised when the palette hotkey was pressed on a settled palette.
class PaletteExpandRequestNotifier final : public RequestCounterNotifier {
    Q_OBJECT
public:
    using RequestCounterNotifier::RequestCounterNotifier;
};
