#include "ui/dialogs/dialog_end.h"

#include <QCoroSignal>
#include <QDialog>
#include <memory>

DialogEndWatcher::DialogEndWatcher(QDialog* dialog) {
    connect(dialog, &QDialog::finished, this, [this](int code) { Q_EMIT ended(code); });
    connect(dialog, &QObject::destroyed, this, [this] { Q_EMIT ended(std::nullopt); });
}

QCoro::Task<std::optional<int>> awaitDialogEnd(QDialog* dialog) {
    const auto watcher = std::make_unique<DialogEndWatcher>(dialog);
    const std::optional<std::optional<int>> code =
        co_await qCoro(watcher.get(), &DialogEndWatcher::ended, std::chrono::milliseconds{-1});
    co_return code ? *code : std::nullopt;
}
