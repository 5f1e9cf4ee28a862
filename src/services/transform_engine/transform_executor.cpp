/*
 * Turns a transform definition and a text into a run. A local transform is computed right here,
 * before the run object exists, while an AI one is handed over without a local result. Model and
 * tier are chosen separately by planFor, where the settings can override the tier of AI transforms
 * only.
 */
#include "services/transform_engine/transform_executor.h"

#include "ai_core/ai/model_config.h"
#include "core/models/app_settings.h"
#include "providers/ai_providers.h"
#include "providers/app_state.h"
#include "providers/settings_provider.h"
#include "services/transform_engine/transform_limits.h"

TransformRunPlan TransformExecutor::planFor(const TransformDefinition& definition) const {
    ModelTier tier = definition.tier;
    if (definition.isAi)
        tier = m_state.appSettings().value().modelTierOverride.value_or(definition.tier);
    return TransformRunPlan{m_state.modelConfig().value().modelFor(tier), tier};
}

std::unique_ptr<TransformRun> TransformExecutor::execute(const TransformDefinition& definition, const QString& text,
                                                         const std::optional<QString>& argument) const {
    std::optional<LocalResult> localResult;
    if (!definition.isAi)
        localResult = applyLocal(definition, text);
    return std::unique_ptr<TransformRun>(
        new TransformRun(m_state, definition, text, argument, std::move(localResult), nullptr));
}

LocalResult TransformExecutor::applyLocal(const TransformDefinition& definition, const QString& text) {
    // A definition without a function gives the text back unchanged.
    if (!definition.apply)
        return LocalResult::success(text);
    LocalResult result = definition.apply(text);
    // The limit depends on the input's length and is checked after the function has returned, so
    // it bounds what is passed on, not the work done.
    if (result.text.size() > transform_limits::outputLimit(text.size()))
        return LocalResult::failure(transform_limits::outputTooLargeText());
    return result;
}
