#pragma once

#include "ui/editor/editor_collaborators.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class HistoryDao;
class TransformExecutor;

// The editor's collaborators in the running application: the transform
// executor, the argument dialog over the window, the history table, the
// system clipboard and the preferences action.
class DesktopEditorCollaborators final : public EditorCollaborators {
public:
    struct Dependencies {
        const TransformExecutor& executor;
        HistoryDao& history;
        QPointer<QWidget> window;
        // History rows were added (history lists reload).
        std::function<void()> onHistoryChanged;
        std::function<void()> onOpenPreferences;
    };

    explicit DesktopEditorCollaborators(Dependencies dependencies);

    std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                                const std::optional<QString>& argument) override;
    TransformRunPlan planFor(const TransformDefinition& definition) override;
    QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) override;
    QCoro::Task<bool> recordHistory(QString inputText, QString outputText, QString transformId,
                                    QString transformName) override;
    void historyChanged() override;
    void copyToClipboard(const QString& text) override;
    void openPreferences() override;

private:
    Dependencies m_deps;
};
