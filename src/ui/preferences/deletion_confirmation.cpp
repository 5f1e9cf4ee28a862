/*
 * Asks for a yes or no before an entry is removed, and removes nothing itself. It builds a modal
 * dialog, waits for it through runDialog() and turns the result code into a bool on which the
 * caller acts. Both texts are taken by value, so they belong to the coroutine and not to the
 * caller.
 */
#include "ui/preferences/deletion_confirmation.h"

#include "ui/dialogs/dialog_end.h"

#include "ui/theme/app_theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<bool> confirmDeletion(QWidget* parent, QString title, QString name) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDeletionDialog"));
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    auto* heading = new QLabel(title, dialog);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));
    // A free function has no tr() of its own, so the translation context is named in the call.
    auto* text = new QLabel(
        QCoreApplication::translate("DeletionConfirmation", "\"%1\" will be removed from your transform list.")
            .arg(name),
        dialog);
    // The name comes from the caller, so markup in it has to show as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAccessibleName(text->text());
    auto* cancel = new QPushButton(QCoreApplication::translate("DeletionConfirmation", "Cancel"), dialog);
    cancel->setAccessibleName(cancel->text());
    // Push buttons in a dialog are auto-default unless told otherwise. With both opted out, the
    // dialog has no default button for Enter to press.
    cancel->setAutoDefault(false);
    auto* remove = new QPushButton(QCoreApplication::translate("DeletionConfirmation", "Delete"), dialog);
    remove->setObjectName(QStringLiteral("confirmDelete"));
    remove->setAccessibleName(remove->text());
    remove->setProperty("filled", true);
    remove->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setMinimumWidth(360);
    dialog->setWindowModality(Qt::ApplicationModal);
    QCoro::Task<std::optional<int>> running = runDialog(dialog, DialogShow::open);
    const std::optional<int> code = co_await std::move(running);
    // Cancel gives Rejected, which is 0, and an empty result equals no code, so only Accepted,
    // which is 1, answers true.
    co_return code == QDialog::Accepted;
}
