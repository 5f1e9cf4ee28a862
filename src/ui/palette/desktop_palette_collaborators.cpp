/*
 * Adapts the palette's requests to the executor, the argument dialog, the window service and the
 * result delivery, keeping no state between calls. The dependencies held by reference must outlive
 * this object. The window is a guarded pointer that reads as null once the widget is gone, so it
 * is tested before use as a window.
 */
#include "ui/palette/desktop_palette_collaborators.h"

#include "desktop/result_delivery.h"
#include "desktop/window_service.h"
#include "transforms/transform_executor.h"
#include "ui/dialogs/transform_argument_dialog.h"
#include "ui/runs/executor_run_stream.h"

#include <QWindow>

DesktopPaletteCollaborators::DesktopPaletteCollaborators(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

std::unique_ptr<TransformRunStream> DesktopPaletteCollaborators::execute(const TransformDefinition& definition,
                                                                         const QString& text,
                                                                         const std::optional<QString>& argument) {
    // The caller owns the stream and starts it itself, which leaves it time to connect its
    // handlers first.
    return std::make_unique<ExecutorRunStream>(m_deps.executor.execute(definition, text, argument));
}

QCoro::Task<std::optional<QString>> DesktopPaletteCollaborators::askArgument(QString title, QString label,
                                                                             QString hint) {
    std::optional<QString> answer = co_await showTransformArgumentDialog(m_deps.window.data(), title, label, hint);
    // The window manager may hand the focus to another window when the dialog
    // closes; the palette asks for it back (Qt's time stamp is the dialog's
    // last key press by now, so this is no focus stealing).
    if (QWidget* window = m_deps.window.data(); window && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    co_return answer;
}

// There is nothing to wait for: a QCoro task runs at once up to its first suspension, so the
// window service has been called by the time this returns, even for a caller that does not await
// it.
QCoro::Task<> DesktopPaletteCollaborators::hideWindow() {
    m_deps.windowService.hideWindow();
    co_return;
}

QCoro::Task<DeliveryOutcome> DesktopPaletteCollaborators::deliver(QString result, QList<ChainStep> steps,
                                                                  std::chrono::milliseconds settleDelay) {
    const Delivery delivery = co_await m_deps.delivery.deliver(std::move(result), std::move(steps), settleDelay);
    co_return delivery.outcome;
}

void DesktopPaletteCollaborators::showFullWindow() {
    m_deps.windowService.showFullWindow();
}

void DesktopPaletteCollaborators::startWindowDrag() {
    // windowHandle() is null until the widget has a native window, and the system move needs one.
    if (m_deps.window && m_deps.window->windowHandle())
        m_deps.window->windowHandle()->startSystemMove();
}
