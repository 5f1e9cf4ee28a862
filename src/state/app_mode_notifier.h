#pragma once

#include "core/utils/state_notifier.h"

// Which screen the single window shows; a hidden window keeps its mode.
enum class AppMode { palette, fullWindow };

// Starts in full-window mode.
class AppModeNotifier final : public StateNotifier<AppMode> {
    Q_OBJECT
public:
    explicit AppModeNotifier(QObject* parent = nullptr) : StateNotifier(AppMode::fullWindow, parent) {}
    void setMode(AppMode mode) {
        if (mode != value())
            setValue(mode);
    }
};
