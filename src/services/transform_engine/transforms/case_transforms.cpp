#include "services/transform_engine/transforms/case_transforms.h"

// Placeholder until the family lands.
const QList<TransformDefinition>& caseTransforms() {
    static const QList<TransformDefinition> transforms;
    return transforms;
}
