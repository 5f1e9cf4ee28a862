#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>

class QDialog;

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
