/*
 * Connects the editor's abstract interface to concrete application services, so that editor code
 * can depend on the interface alone. The services are passed in as one bundle and kept for the
 * object's lifetime.
 */
#pragma once

#include "ui/editor/editor_collaborators.h"

#include <QPointer>
#include <QWidget>

class RecentHistoryNotifier;
class ResultDelivery;
class TransformExecutor;

// The editor's collaborators in the running application: the transform
// executor, the argument dialog over the window, the history, the result
// delivery.
class DesktopEditorCollaborators final : public EditorCollaborators {
public:
    // The references are not owned and must outlive the collaborators. The window is a guarded
    // pointer instead, because it may be destroyed earlier.
    struct Dependencies {
        const TransformExecutor& executor;
        RecentHistoryNotifier& history;
        ResultDelivery& delivery;
        QPointer<QWidget> window;
    };

    explicit DesktopEditorCollaborators(Dependencies dependencies);

    std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                                const std::optional<QString>& argument) override;
    TransformRunPlan planFor(const TransformDefinition& definition) override;
    QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) override;
    QCoro::Task<bool> recordHistory(ChainStep step) override;
    void copyToClipboard(const QString& text) override;

private:
    Dependencies m_deps;
};
