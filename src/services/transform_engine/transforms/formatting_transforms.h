#pragma once

#include "core/models/transform_definition.h"

#include <QList>

// The twelve formatting and cleanup transforms, in catalogue order.
const QList<TransformDefinition>& formattingTransforms();
