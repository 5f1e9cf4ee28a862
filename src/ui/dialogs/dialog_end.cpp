/*
 * Turns the end of a dialog into something a coroutine can await, and builds on that the whole run
 * of a dialog: show, wait, delete.
 */
#include "ui/dialogs/dialog_end.h"

#include <QCoroSignal>
#include <memory>

DialogEndWatcher::DialogEndWatcher(QDialog* dialog) {
    connect(dialog, &QDialog::finished, this, [this](int code) { Q_EMIT ended(code); });
    connect(dialog, &QObject::destroyed, this, [this] { Q_EMIT ended(std::nullopt); });
}

QCoro::Task<std::optional<int>> awaitDialogEnd(QDialog* dialog) {
    const auto watcher = std::make_unique<DialogEndWatcher>(dialog);
    // A timeout of -1 waits without limit. The outer optional belongs to the wait and the inner
    // one to the dialog: accepting gives 1, destruction an empty inner value.
    const std::optional<std::optional<int>> code =
        co_await qCoro(watcher.get(), &DialogEndWatcher::ended, std::chrono::milliseconds{-1});
    co_return code ? *code : std::nullopt;
}

void bringUpDialog(QDialog* dialog, DialogShow show) {
    if (show == DialogShow::showRaised)
        dialog->show();
    else
        dialog->open();
    if (show != DialogShow::open) {
        dialog->raise();
        dialog->activateWindow();
    }
}

QCoro::Task<std::optional<int>> runDialog(QDialog* dialog, DialogShow show) {
    const QPointer<QDialog> guard(dialog);
    bringUpDialog(dialog, show);
    QCoro::Task<std::optional<int>> ending = awaitDialogEnd(dialog);
    const std::optional<int> code = co_await std::move(ending);
    // The guard is null when the dialog was destroyed during the wait.
    if (guard)
        guard->deleteLater();
    co_return code;
}
