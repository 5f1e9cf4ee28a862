/*
 * Builds the built-in catalogue by joining the transform families in a fixed order, and looks up
 * single transforms by id. The order is visible to users: an empty search lists the transforms in
 * it, and equal search scores fall back to it.
 */
#include "services/transform_engine/transform_registry.h"

#include "services/transform_engine/transform_search.h"
#include "services/transform_engine/transforms/ai_rewriting_transforms.h"
#include "services/transform_engine/transforms/case_transforms.h"
#include "services/transform_engine/transforms/custom_transforms.h"
#include "services/transform_engine/transforms/developer_transforms.h"
#include "services/transform_engine/transforms/encoding_transforms.h"
#include "services/transform_engine/transforms/formatting_transforms.h"
#include "services/transform_engine/transforms/markdown_transforms.h"
#include "services/transform_engine/transforms/translation_transforms.h"

TransformRegistry::TransformRegistry() {
    // Only a capacity hint; a longer list still works and merely reallocates.
    m_transforms.reserve(62);
    m_transforms += caseTransforms();
    m_transforms += formattingTransforms();
    m_transforms += encodingTransforms();
    m_transforms += developerTransforms();
    m_transforms += markdownTransforms();
    m_transforms += toneTransforms();
    m_transforms += writingTransforms();
    m_transforms += structureTransforms();
    m_transforms += adHocTranslateTransform();
    m_transforms += customInstructionTransform();
    // Has to follow the last append, as it covers just the entries present by then.
    prepareForSearch(m_transforms);
}

// Scans linearly and answers a copy of the first match, so the result does not depend on the list
// staying alive.
std::optional<TransformDefinition> findTransform(const QList<TransformDefinition>& transforms, const QString& id) {
    for (const TransformDefinition& transform : transforms) {
        if (transform.id == id)
            return transform;
    }
    return std::nullopt;
}
