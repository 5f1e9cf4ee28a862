#pragma once

#include "core/models/transform_definition.h"

#include <QList>

// The ten case-conversion transforms, in catalogue order.
const QList<TransformDefinition>& caseTransforms();
