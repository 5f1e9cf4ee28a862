#include "transforms/transform_executor.h"

#include "transforms/transform_run_context.h"

TransformRunPlan TransformExecutor::planFor(const TransformDefinition& definition) const {
    ModelTier tier = definition.tier;
    if (definition.isAi)
        tier = m_context.tierOverride().value_or(definition.tier);
    return TransformRunPlan{m_context.modelConfig().modelFor(tier), tier};
}

std::unique_ptr<TransformRun> TransformExecutor::execute(const TransformDefinition& definition, const QString& text,
                                                         const std::optional<QString>& argument) const {
    std::optional<QString> localResult;
    if (!definition.isAi)
        localResult = definition.apply ? definition.apply(text) : text;
    return std::unique_ptr<TransformRun>(
        new TransformRun(m_context, definition, text, argument, std::move(localResult), nullptr));
}
