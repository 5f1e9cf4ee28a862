/*
 * Builds transform definitions and works out the system prompt of an AI transform. The local
 * factories converge on one function form that returns a LocalResult, while the prompt factory
 * stores a fixed prompt. On the prompt side, the asynchronous path tries the resolver first and
 * falls back to the synchronous builder.
 */
#include "core/models/transform_definition.h"

std::optional<QString> TransformDefinition::buildSystemPrompt(const std::optional<QString>& argument) const {
    if (!isAi)
        return std::nullopt;
    if (!requiresArgument)
        return systemPrompt;
    // An AI transform that needs an argument but has no builder yields no prompt, even if
    // systemPrompt is set.
    if (!promptBuilder)
        return std::nullopt;
    return promptBuilder(argument.value_or(QString()));
}

QCoro::Task<Result<std::optional<QString>>>
TransformDefinition::resolveSystemPrompt(std::optional<QString> argument) const {
    if (promptResolver) {
        // Copy the resolver: the definition may be gone by the time the coroutine resumes.
        PromptResolver resolver = promptResolver;
        Result<QString> resolved = co_await resolver();
        // A failed resolver ends the call with its error; there is no fallback to the fixed
        // prompt.
        if (!resolved)
            co_return Result<std::optional<QString>>::failure(resolved.error());
        co_return Result<std::optional<QString>>::success(std::optional<QString>(resolved.value()));
    }
    // This path never suspends, so the definition's members are read before the coroutine first
    // gives up control.
    co_return Result<std::optional<QString>>::success(buildSystemPrompt(argument));
}

TransformDefinition makeLocalTransform(QString id, QString name, QString description, TransformCategory category,
                                       QStringList keywords, TransformDefinition::ApplyFunction apply) {
    TransformDefinition definition;
    definition.id = std::move(id);
    definition.name = std::move(name);
    definition.description = std::move(description);
    definition.category = category;
    definition.keywords = std::move(keywords);
    definition.isAi = false;
    definition.apply = std::move(apply);
    return definition;
}

TransformDefinition makeLocalTransform(QString id, QString name, QString description, TransformCategory category,
                                       QStringList keywords, TransformDefinition::InfallibleFunction apply) {
    // Naming ApplyFunction selects the overload above. The wrapper marks every text as a success,
    // so even a returned "[Error: …]" text counts as a result.
    return makeLocalTransform(std::move(id), std::move(name), std::move(description), category, std::move(keywords),
                              TransformDefinition::ApplyFunction([apply = std::move(apply)](const QString& text) {
                                  return LocalResult::success(apply(text));
                              }));
}

// requiresArgument keeps its default of false, which is what makes buildSystemPrompt return this
// fixed prompt.
TransformDefinition makePromptTransform(QString id, QString name, QString description, TransformCategory category,
                                        QStringList keywords, QString systemPrompt, ModelTier tier) {
    TransformDefinition definition;
    definition.id = std::move(id);
    definition.name = std::move(name);
    definition.description = std::move(description);
    definition.category = category;
    definition.keywords = std::move(keywords);
    definition.isAi = true;
    definition.systemPrompt = std::move(systemPrompt);
    definition.tier = tier;
    return definition;
}
