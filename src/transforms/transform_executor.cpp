/*
 * Chooses tier and model for a transform and builds the run object that carries it out. Local
 * transforms are computed here and their result is handed to the run; for asynchronous ones the
 * run gets no result and does the work once started.
 */
#include "transforms/transform_executor.h"

#include "transforms/transform_limits.h"
#include "transforms/transform_run_context.h"

TransformRunPlan TransformExecutor::planFor(const TransformDefinition& definition) const {
    ModelTier tier = definition.tier;
    if (definition.isAi)
        tier = m_context.tierOverride().value_or(definition.tier);
    return TransformRunPlan{m_context.modelConfig().modelFor(tier), tier};
}

std::unique_ptr<TransformRun> TransformExecutor::execute(const TransformDefinition& definition, const QString& text,
                                                         const std::optional<QString>& argument) const {
    std::optional<LocalResult> localResult;
    // An empty result is what sends TransformRun::start() on to the command or AI path.
    if (!definition.runsAsynchronously())
        localResult = applyLocal(definition, text);
    return std::unique_ptr<TransformRun>(
        new TransformRun(m_context, definition, text, argument, std::move(localResult), nullptr));
}

LocalResult TransformExecutor::applyLocal(const TransformDefinition& definition, const QString& text) {
    if (!definition.apply)
        return LocalResult::success(text);
    LocalResult result = definition.apply(text);
    // The limit depends on the input's length, and an oversized output is dropped whole, not cut.
    if (result.text.size() > transform_limits::outputLimit(text.size()))
        return LocalResult::failure(transform_limits::outputTooLargeText());
    return result;
}
