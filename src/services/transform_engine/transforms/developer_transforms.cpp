#include "services/transform_engine/transforms/developer_transforms.h"

// Placeholder until the family lands.
const QList<TransformDefinition>& developerTransforms() {
    static const QList<TransformDefinition> transforms;
    return transforms;
}
