/*
 * Publishes the recording flag only when it differs from the held value.
 */
#include "providers/hotkey_recording_provider.h"

void HotkeyRecordingNotifier::setActive(bool active) {
    if (active != value())
        setValue(active);
}
