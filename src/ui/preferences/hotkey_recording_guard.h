#pragma once

#include "state/hotkey_recording_notifier.h"

#include <QPointer>

// Holds every global hotkey back while a chord dialog is open: raises the
// recording flag on construction and lowers it on destruction, so that every
// way out of the dialog (save, reset, cancel, window close, an exception
// through the awaiting coroutine) gives the hotkeys back.
class HotkeyRecordingGuard final {
public:
    explicit HotkeyRecordingGuard(HotkeyRecordingNotifier& recording) : m_recording(&recording) {
        m_recording->setActive(true);
    }
    ~HotkeyRecordingGuard() {
        if (m_recording)
            m_recording->setActive(false);
    }
    HotkeyRecordingGuard(const HotkeyRecordingGuard&) = delete;
    HotkeyRecordingGuard& operator=(const HotkeyRecordingGuard&) = delete;

private:
    QPointer<HotkeyRecordingNotifier> m_recording;
};
