#pragma once

#include "core/models/model_tier.h"

#include <QString>
#include <optional>

// A user-defined AI transform: a named instruction with a model tier and an
// optional reference file that is read on every run.
struct CustomPreset {
    QString id;
    QString name;
    QString instruction;
    ModelTier tier = ModelTier::standard;
    std::optional<QString> referenceFile;

    bool operator==(const CustomPreset&) const = default;
};
