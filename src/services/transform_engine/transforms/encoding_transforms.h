#pragma once

#include "core/models/transform_definition.h"

#include <QList>

// The ten encoding and decoding transforms, in catalogue order.
const QList<TransformDefinition>& encodingTransforms();
