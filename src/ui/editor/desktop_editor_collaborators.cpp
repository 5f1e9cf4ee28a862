#include "ui/editor/desktop_editor_collaborators.h"

#include "core/database/daos/history_dao.h"
#include "transforms/transform_executor.h"
#include "ui/dialogs/transform_argument_dialog.h"
#include "ui/runs/executor_run_stream.h"

#include <QClipboard>
#include <QGuiApplication>

DesktopEditorCollaborators::DesktopEditorCollaborators(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

std::unique_ptr<TransformRunStream> DesktopEditorCollaborators::execute(const TransformDefinition& definition,
                                                                        const QString& text,
                                                                        const std::optional<QString>& argument) {
    return std::make_unique<ExecutorRunStream>(m_deps.executor.execute(definition, text, argument));
}

TransformRunPlan DesktopEditorCollaborators::planFor(const TransformDefinition& definition) {
    return m_deps.executor.planFor(definition);
}

QCoro::Task<std::optional<QString>> DesktopEditorCollaborators::askArgument(QString title, QString label,
                                                                           QString hint) {
    co_return co_await showTransformArgumentDialog(m_deps.window.data(), title, label, hint);
}

QCoro::Task<bool> DesktopEditorCollaborators::recordHistory(QString inputText, QString outputText, QString transformId,
                                                           QString transformName) {
    const Result<qint64> stored = co_await m_deps.history.insertRecord(inputText, outputText, transformId, transformName);
    co_return bool(stored);
}

void DesktopEditorCollaborators::historyChanged() {
    if (m_deps.onHistoryChanged)
        m_deps.onHistoryChanged();
}

void DesktopEditorCollaborators::copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void DesktopEditorCollaborators::openPreferences() {
    if (m_deps.onOpenPreferences)
        m_deps.onOpenPreferences();
}
