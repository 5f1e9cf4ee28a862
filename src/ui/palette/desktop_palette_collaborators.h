#pragma once

#include "ui/palette/palette_collaborators.h"

#include <QPointer>
#include <QWidget>

class ResultDelivery;
class TransformExecutor;
class WindowService;

// The palette's collaborators in the running application: the transform
// executor, the argument dialog over the window, the window service and the
// application's one result delivery.
class DesktopPaletteCollaborators final : public PaletteCollaborators {
public:
    struct Dependencies {
        const TransformExecutor& executor;
        WindowService& windowService;
        ResultDelivery& delivery;
        QPointer<QWidget> window;
    };

    explicit DesktopPaletteCollaborators(Dependencies dependencies);

    std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                                const std::optional<QString>& argument) override;
    QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) override;
    QCoro::Task<> hideWindow() override;
    QCoro::Task<DeliveryOutcome> deliver(QString result, QList<ChainStep> steps,
                                         std::chrono::milliseconds settleDelay) override;
    void showFullWindow() override;
    void startWindowDrag() override;

private:
    Dependencies m_deps;
};
