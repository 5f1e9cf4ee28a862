#pragma once

#include "core/utils/state_notifier.h"

// True while a hotkey dialog records a
// chord, so that every registered hotkey is suspended and the pressed chord
// reaches the dialog instead of triggering an action. Lives in memory only.
class HotkeyRecordingNotifier final : public StateNotifier<bool> {
    Q_OBJECT
public:
    explicit HotkeyRecordingNotifier(QObject* parent = nullptr) : StateNotifier<bool>(false, parent) {}

    // Observers hear only real changes: re-registering hotkeys on a repeated
    // "false" would churn the global grabs for nothing.
    void setActive(bool active);
};
