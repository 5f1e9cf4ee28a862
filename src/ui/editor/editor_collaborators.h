#pragma once

#include "core/models/palette_chain.h"
#include "core/models/transform_definition.h"
#include "transforms/transform_executor.h"
#include "ui/runs/transform_run_stream.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// What the full-window editor asks of the rest of the application. The
// desktop build wires the executor, the argument dialog, the result delivery,
// the history and the application actions in; tests hand in recording fakes.
class EditorCollaborators {
public:
    virtual ~EditorCollaborators() = default;

    // A run of `definition` on `text` (not started yet).
    virtual std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                                        const std::optional<QString>& argument) = 0;
    // The tier and model an AI run of `definition` would use now.
    virtual TransformRunPlan planFor(const TransformDefinition& definition) = 0;
    // Asks for a transform's argument in a modal dialog: the trimmed text, or
    // none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) = 0;
    // Adds one history row (lists of recent history follow); false when it
    // could not be stored.
    virtual QCoro::Task<bool> recordHistory(ChainStep step) = 0;
    // Places the text on the system clipboard.
    virtual void copyToClipboard(const QString& text) = 0;
};
