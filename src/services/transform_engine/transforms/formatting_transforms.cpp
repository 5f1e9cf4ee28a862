#include "services/transform_engine/transforms/formatting_transforms.h"

// Placeholder until the family lands.
const QList<TransformDefinition>& formattingTransforms() {
    static const QList<TransformDefinition> transforms;
    return transforms;
}
