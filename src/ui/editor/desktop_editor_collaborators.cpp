/*
 * Forwards the editor's requests to the application services given at construction. It adds just
 * the adaptation between both sides: an execution is wrapped as a run stream, and a count of
 * stored rows becomes a yes or no.
 */
#include "ui/editor/desktop_editor_collaborators.h"

#include "desktop/result_delivery.h"
#include "state/recent_history_notifier.h"
#include "transforms/transform_executor.h"
#include "ui/dialogs/transform_argument_dialog.h"
#include "ui/runs/executor_run_stream.h"

DesktopEditorCollaborators::DesktopEditorCollaborators(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

std::unique_ptr<TransformRunStream> DesktopEditorCollaborators::execute(const TransformDefinition& definition,
                                                                        const QString& text,
                                                                        const std::optional<QString>& argument) {
    // The wrapper gives the editor the signals it listens to, and the caller owns it.
    return std::make_unique<ExecutorRunStream>(m_deps.executor.execute(definition, text, argument));
}

TransformRunPlan DesktopEditorCollaborators::planFor(const TransformDefinition& definition) {
    return m_deps.executor.planFor(definition);
}

QCoro::Task<std::optional<QString>> DesktopEditorCollaborators::askArgument(QString title, QString label,
                                                                            QString hint) {
    // The guarded pointer yields null once the window is destroyed, so the dialog never receives a
    // dangling parent.
    co_return co_await showTransformArgumentDialog(m_deps.window.data(), title, label, hint);
}

QCoro::Task<bool> DesktopEditorCollaborators::recordHistory(ChainStep step) {
    QList<ChainStep> steps;
    steps.append(std::move(step));
    // The history takes a list and returns how many rows it stored; with one step sent, 1 is the
    // only success.
    const int stored = co_await m_deps.history.record(std::move(steps));
    co_return stored == 1;
}

void DesktopEditorCollaborators::copyToClipboard(const QString& text) {
    m_deps.delivery.copyToClipboard(text);
}
