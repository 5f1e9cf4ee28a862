/*
 * Answers three empty lists, so these families add nothing to the registry; being function-local
 * statics, they keep the returned references valid.
 */
#include "services/transform_engine/transforms/ai_rewriting_transforms.h"

// Placeholder until the family lands.
const QList<TransformDefinition>& toneTransforms() { static const QList<TransformDefinition> t; return t; }
const QList<TransformDefinition>& writingTransforms() { static const QList<TransformDefinition> t; return t; }
const QList<TransformDefinition>& structureTransforms() { static const QList<TransformDefinition> t; return t; }
