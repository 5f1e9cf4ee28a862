/*
 * Builds the catalogue of built-in transforms by joining the lists of each family, and looks
 * transforms up by id. The order of the appends is the catalogue order, which search also uses to
 * break ties.
 */
#include "transforms/transform_registry.h"

#include "transforms/families/ai_rewriting_transforms.h"
#include "transforms/families/case_transforms.h"
#include "transforms/families/custom_transforms.h"
#include "transforms/families/developer_transforms.h"
#include "transforms/families/encoding_transforms.h"
#include "transforms/families/formatting_transforms.h"
#include "transforms/families/markdown_transforms.h"
#include "transforms/families/translation_transforms.h"
#include "transforms/transform_search.h"

TransformRegistry::TransformRegistry() {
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
    // Runs last, when the list is complete, so that copies from all() carry ready search keys and
    // no query has to fold the names again.
    prepareForSearch(m_transforms);
}

std::optional<TransformDefinition> findTransform(const QList<TransformDefinition>& transforms, const QString& id) {
    for (const TransformDefinition& transform : transforms) {
        if (transform.id == id)
            return transform;
    }
    // A linear scan; the hit is returned as a copy, so it does not depend on the list's lifetime.
    return std::nullopt;
}
