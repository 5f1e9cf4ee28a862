#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <optional>
#include <type_traits>

// Tells when a dialog ends: with its result code when it finishes, or with
// none when it is destroyed without finishing (its parent went away). A bare
// wait on QDialog::finished would never resume in the second case, and
// whatever the waiting coroutine holds (the hotkey recording flag) would
// stay held.
class DialogEndWatcher final : public QObject {
    Q_OBJECT
public:
    explicit DialogEndWatcher(QDialog* dialog);

Q_SIGNALS:
    void ended(std::optional<int> code);
};

QCoro::Task<std::optional<int>> awaitDialogEnd(QDialog* dialog);

// How a dialog comes up.
enum class DialogShow {
    // QDialog::open(): modal as the dialog's modality says.
    open,
    // open(), then raised and given the focus (over a window that may not
    // be active, the hotkey's palette say).
    openRaised,
    // Shown without the toolkit's modality, raised and given the focus: the
    // dialogs that close on a click outside them must see that click.
    showRaised,
};

void bringUpDialog(QDialog* dialog, DialogShow show);

// Brings up `dialog`, waits until it ends and deletes it later. Answers what
// `read(dialog, resultCode)` takes from it while it still exists, or a
// default value when the dialog was destroyed without finishing.
template <typename Dialog, typename Read>
auto runDialog(Dialog* dialog, DialogShow show, Read read) -> QCoro::Task<std::invoke_result_t<Read&, Dialog&, int>> {
    using Result = std::invoke_result_t<Read&, Dialog&, int>;
    const QPointer<Dialog> guard(dialog);
    bringUpDialog(dialog, show);
    // Named, not a temporary across the co_await: GCC 12 may destroy those twice.
    QCoro::Task<std::optional<int>> ending = awaitDialogEnd(dialog);
    const std::optional<int> code = co_await std::move(ending);
    if (!guard || !code)
        co_return Result{};
    Result result = read(*guard, *code);
    guard->deleteLater();
    co_return result;
}

// The same for a dialog that answers nothing but its result code (none when
// it was destroyed without finishing).
QCoro::Task<std::optional<int>> runDialog(QDialog* dialog, DialogShow show);
