#pragma once

#include "core/models/transform_definition.h"
#include "ui/runs/transform_run_stream.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// What the palette controller asks of the rest of the application. The
// desktop build wires the executor, the argument dialog, the clipboard, the
// window and the history table in; tests hand in recording fakes.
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
    // Pastes into the source window; false when that window was gone and the
    // text was only left on the clipboard.
    virtual QCoro::Task<bool> pasteBack(QString text) = 0;
    // Places the text on the clipboard and does nothing else.
    virtual void writeText(const QString& text) = 0;
    // Gives the window its full-window shape and shows it.
    virtual void showFullWindow() = 0;
    // Adds one history row; false when it could not be stored.
    virtual QCoro::Task<bool> recordHistory(QString inputText, QString outputText, QString transformId,
                                            QString transformName) = 0;
    // History rows were added: lists of recent history reload.
    virtual void historyChanged() = 0;
    // Starts moving the frameless window with the pointer.
    virtual void startWindowDrag() = 0;
    // A short notice outside the (hidden) window, such as a tray message.
    virtual void notify(const QString& title, const QString& message) = 0;
};
