#pragma once

#include "core/models/transform_definition.h"

#include <QList>

#include "core/models/custom_preset.h"

#include <optional>

// "custom.instruction": asks for the instruction as its argument.
const TransformDefinition& customInstructionTransform();
// One transform per preset, in list order.
QList<TransformDefinition> customPresetTransforms(const QList<CustomPreset>& presets);
// The system prompt that wraps a user instruction, optionally with a reference document.
QString buildCustomInstructionPrompt(const QString& instruction,
                                     const std::optional<QString>& referenceDocument = std::nullopt,
                                     const std::optional<QString>& referenceName = std::nullopt);
