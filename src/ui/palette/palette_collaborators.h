#pragma once

#include "core/models/palette_chain.h"
#include "core/models/transform_definition.h"
#include "desktop/result_delivery.h"
#include "ui/runs/transform_run_stream.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// What the palette controller asks of the rest of the application. The
// desktop build wires the executor, the argument dialog, the clipboard, the
// window and the result delivery in; tests hand in recording fakes.
class PaletteCollaborators {
public:
    virtual ~PaletteCollaborators() = default;

    // A run of `definition` on `text` (not started yet).
    virtual std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                                        const std::optional<QString>& argument) = 0;
    // Asks for a transform's argument in a modal dialog: the trimmed text, or
    // none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) = 0;
    // Hides the window; the source application is active again afterwards.
    virtual QCoro::Task<> hideWindow() = 0;
    // Delivers an accepted result through the one delivery path: records the
    // steps in the history, pastes the result back (after `settleDelay`) or
    // leaves it on the clipboard, and tells the user when it had to stay there.
    virtual QCoro::Task<DeliveryOutcome> deliver(QString result, QList<ChainStep> steps,
                                                 std::chrono::milliseconds settleDelay) = 0;
    // Gives the window its full-window shape and shows it.
    virtual void showFullWindow() = 0;
    // Starts moving the frameless window with the pointer.
    virtual void startWindowDrag() = 0;
};
