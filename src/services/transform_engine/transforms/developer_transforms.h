#pragma once

#include "core/models/transform_definition.h"

#include <QList>

// The eight developer tools, in catalogue order.
const QList<TransformDefinition>& developerTransforms();
