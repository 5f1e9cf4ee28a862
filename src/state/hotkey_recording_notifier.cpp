/*
 * Passes the flag on only when it differs from the current one.
 */
#include "state/hotkey_recording_notifier.h"

void HotkeyRecordingNotifier::setActive(bool active) {
    if (active != value())
        setValue(active);
}
