/*
 * Answers with neutral values for now: one shared default-constructed definition, no preset
 * transforms whatever is passed, and the instruction text itself as the prompt.
 */
#include "services/transform_engine/transforms/custom_transforms.h"

// Placeholder until the family lands.
const TransformDefinition& customInstructionTransform() { static const TransformDefinition t; return t; }
QList<TransformDefinition> customPresetTransforms(const QList<CustomPreset>&) { return {}; }
QString buildCustomInstructionPrompt(const QString& i, const std::optional<QString>&, const std::optional<QString>&) { return i; }
