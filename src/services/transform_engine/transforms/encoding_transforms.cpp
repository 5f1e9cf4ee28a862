#include "services/transform_engine/transforms/encoding_transforms.h"

// Placeholder until the family lands.
const QList<TransformDefinition>& encodingTransforms() {
    static const QList<TransformDefinition> transforms;
    return transforms;
}
