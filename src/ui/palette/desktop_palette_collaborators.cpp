#include "ui/palette/desktop_palette_collaborators.h"

#include "core/database/daos/history_dao.h"
#include "desktop/clipboard_manager.h"
#include "transforms/transform_executor.h"
#include "desktop/window_service.h"
#include "ui/dialogs/transform_argument_dialog.h"
#include "ui/runs/executor_run_stream.h"

#include <QWindow>

DesktopPaletteCollaborators::DesktopPaletteCollaborators(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {}

std::unique_ptr<TransformRunStream> DesktopPaletteCollaborators::execute(const TransformDefinition& definition,
                                                                      const QString& text,
                                                                      const std::optional<QString>& argument) {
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

QCoro::Task<> DesktopPaletteCollaborators::hideWindow() {
    m_deps.windowService.hideWindow();
    co_return;
}

QCoro::Task<bool> DesktopPaletteCollaborators::pasteBack(QString text) {
    const ClipboardManager::PasteOutcome outcome = co_await m_deps.paste.pasteBack(text);
    co_return outcome != ClipboardManager::PasteOutcome::leftOnClipboard;
}

void DesktopPaletteCollaborators::writeText(const QString& text) {
    m_deps.paste.writeText(text);
}

void DesktopPaletteCollaborators::showFullWindow() {
    m_deps.windowService.showFullWindow();
}

QCoro::Task<bool> DesktopPaletteCollaborators::recordHistory(QString inputText, QString outputText,
                                                            QString transformId, QString transformName) {
    const Result<qint64> stored = co_await m_deps.history.insertRecord(inputText, outputText, transformId, transformName);
    co_return bool(stored);
}

void DesktopPaletteCollaborators::historyChanged() {
    if (m_deps.onHistoryChanged)
        m_deps.onHistoryChanged();
}

void DesktopPaletteCollaborators::startWindowDrag() {
    if (m_deps.window && m_deps.window->windowHandle())
        m_deps.window->windowHandle()->startSystemMove();
}

void DesktopPaletteCollaborators::notify(const QString& title, const QString& message) {
    if (m_deps.onNotify)
        m_deps.onNotify(title, message);
}
