#pragma once

#include "providers/state_notifier.h"

#include <QString>
#include <optional>

// Which screen the single window shows; a hidden window keeps its mode.
enum class AppMode { palette, fullWindow };

// Holder `appModeProvider`; starts in full-window mode.
class AppModeNotifier final : public StateNotifier<AppMode> {
    Q_OBJECT
public:
    explicit AppModeNotifier(QObject* parent = nullptr) : StateNotifier(AppMode::fullWindow, parent) {}
    void setMode(AppMode mode) {
        if (mode != value())
            setValue(mode);
    }
};

// Counter holders: every request raises the counter by exactly one, so two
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

// Holder `paletteShowRequestProvider`: the palette was just opened for a new capture.
class PaletteShowRequestNotifier final : public RequestCounterNotifier {
    Q_OBJECT
public:
    using RequestCounterNotifier::RequestCounterNotifier;
};

// Holder `paletteExpandRequestProvider`: the palette hotkey was pressed on a settled palette.
class PaletteExpandRequestNotifier final : public RequestCounterNotifier {
    Q_OBJECT
public:
    using RequestCounterNotifier::RequestCounterNotifier;
};

// One request to run a transform in the open palette.
struct PaletteRunRequest {
    int serial = 0;
    QString transformId;
    bool skipPreview = false;
    bool operator==(const PaletteRunRequest&) const = default;
};

// Holder `paletteRunRequestProvider`: starts as none; serials count from 1.
class PaletteRunRequestNotifier final : public StateNotifier<std::optional<PaletteRunRequest>> {
    Q_OBJECT
public:
    explicit PaletteRunRequestNotifier(QObject* parent = nullptr) : StateNotifier(std::nullopt, parent) {}
    void request(const QString& transformId, bool skipPreview) {
        const int serial = value() ? value()->serial + 1 : 1;
        setValue(PaletteRunRequest{serial, transformId, skipPreview});
    }
};
