#pragma once

#include "core/models/transform_definition.h"

#include <QList>

// The three Markdown transforms, in catalogue order.
const QList<TransformDefinition>& markdownTransforms();
