#pragma once

#include "ui/palette/palette_collaborators.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ClipboardManager;
class HistoryDao;
class TransformExecutor;
class WindowService;

// The palette's collaborators in the running application: the transform
// executor, the argument dialog over the window, the window service, the
// paste-back clipboard manager and the history table.
class DesktopPaletteCollaborators final : public PaletteCollaborators {
public:
    struct Dependencies {
        const TransformExecutor& executor;
        WindowService& windowService;
        ClipboardManager& paste;
        HistoryDao& history;
        QPointer<QWidget> window;
        // History rows were added (history lists reload).
        std::function<void()> onHistoryChanged;
        // A short notice from the tray icon (title, message).
        std::function<void(const QString&, const QString&)> onNotify;
    };

    explicit DesktopPaletteCollaborators(Dependencies dependencies);

    std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                              const std::optional<QString>& argument) override;
    QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) override;
    QCoro::Task<> hideWindow() override;
    QCoro::Task<bool> pasteBack(QString text) override;
    void writeText(const QString& text) override;
    void showFullWindow() override;
    QCoro::Task<bool> recordHistory(QString inputText, QString outputText, QString transformId,
                                    QString transformName) override;
    void historyChanged() override;
    void startWindowDrag() override;
    void notify(const QString& title, const QString& message) override;

private:
    Dependencies m_deps;
};
