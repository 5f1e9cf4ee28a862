#pragma once

#include "core/models/transform_definition.h"

#include <QList>

// The built-in AI rewriting transforms with fixed prompts, each family in catalogue order.
const QList<TransformDefinition>& toneTransforms();
const QList<TransformDefinition>& writingTransforms();
const QList<TransformDefinition>& structureTransforms();
