#include "services/transform_engine/transforms/markdown_transforms.h"

// Placeholder until the family lands.
const QList<TransformDefinition>& markdownTransforms() {
    static const QList<TransformDefinition> transforms;
    return transforms;
}
