#pragma once

#include "core/utils/state_notifier.h"

#include <QString>
#include <optional>

// One request to run a transform in the open palette.
struct PaletteRunRequest {
    int serial = 0;
    QString transformId;
    bool skipPreview = false;
    bool operator==(const PaletteRunRequest&) const = default;
};

// Starts as none; serials count from 1.
class PaletteRunRequestNotifier final : public StateNotifier<std::optional<PaletteRunRequest>> {
    Q_OBJECT
public:
    explicit PaletteRunRequestNotifier(QObject* parent = nullptr) : StateNotifier(std::nullopt, parent) {}
    void request(const QString& transformId, bool skipPreview) {
        const int serial = value() ? value()->serial + 1 : 1;
        setValue(PaletteRunRequest{serial, transformId, skipPreview});
    }
};
