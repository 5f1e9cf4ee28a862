#pragma once

#include "core/models/model_tier.h"
#include "core/models/transform_category.h"
#include "core/models/user_command.h"
#include "core/utils/result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The searchable fields of a transform, lower-cased once (see prepareForSearch).
struct TransformSearchKeys {
    QString name;
    QString id;
    QString description;
    QStringList keywords;
};

// What a local transform gives back: its text, and whether that text reports
// a failure (a bracketed "[Error: …]" message) instead of a result. The palette
// and the editor show either text; the command line exits 1 on a failure. A
// result that merely looks like an error message is still a result.
struct LocalResult {
    QString text;
    bool failed = false;

    static LocalResult success(QString text) { return {std::move(text), false}; }
    static LocalResult failure(QString message) { return {std::move(message), true}; }
    bool operator==(const LocalResult&) const = default;
};

// One transform the user can apply to a text. Built once and never changed.
//
// A local transform (isAi false) has `apply` and nothing prompt-related.
// A user command (isAi false) has `command` and neither `apply` nor a prompt:
// it runs asynchronously, like an AI transform.
// An AI transform has exactly one way to get its system prompt: a fixed
// `systemPrompt`, a `promptBuilder` fed with the user's argument, or an
// asynchronous `promptResolver` that may fail (a linked reference file).
struct TransformDefinition {
    using ApplyFunction = std::function<LocalResult(const QString&)>;
    using InfallibleFunction = std::function<QString(const QString&)>;
    using PromptBuilder = std::function<QString(const QString&)>;
    using PromptResolver = std::function<QCoro::Task<Result<QString>>()>;

    QString id;
    QString name;
    QString description;
    TransformCategory category = TransformCategory::caseConversion;
    QStringList keywords;
    bool isAi = false;
    ApplyFunction apply;
    std::optional<QString> systemPrompt;
    ModelTier tier = ModelTier::standard;
    bool requiresArgument = false;
    std::optional<QString> argumentLabel;
    std::optional<QString> argumentHint;
    PromptBuilder promptBuilder;
    PromptResolver promptResolver;
    std::shared_ptr<const UserCommand> command;
    // Lower-cased copies of the searchable fields; filled when a catalogue is
    // assembled so that every keystroke in a search field does not fold them again.
    std::shared_ptr<const TransformSearchKeys> searchKeys;

    bool isCommand() const { return command != nullptr; }
    // Whether the result arrives later, through a run's events (AI
    // transforms and user commands), rather than at once.
    bool runsAsynchronously() const { return isAi || isCommand(); }

    // None for a local transform; the fixed prompt when no argument is needed;
    // otherwise the builder applied to the argument (or to "" when absent).
    std::optional<QString> buildSystemPrompt(const std::optional<QString>& argument = std::nullopt) const;

    // The resolver's answer when one is set (the argument is then ignored),
    // otherwise buildSystemPrompt(argument).
    QCoro::Task<Result<std::optional<QString>>>
    resolveSystemPrompt(std::optional<QString> argument = std::nullopt) const;
};

// Convenience constructors that keep the family tables short and the invariants in one place.
// The first takes a function that can fail, the second one that never does.
TransformDefinition makeLocalTransform(QString id, QString name, QString description, TransformCategory category,
                                       QStringList keywords, TransformDefinition::ApplyFunction apply);
TransformDefinition makeLocalTransform(QString id, QString name, QString description, TransformCategory category,
                                       QStringList keywords, TransformDefinition::InfallibleFunction apply);
TransformDefinition makePromptTransform(QString id, QString name, QString description, TransformCategory category,
                                        QStringList keywords, QString systemPrompt,
                                        ModelTier tier = ModelTier::standard);
