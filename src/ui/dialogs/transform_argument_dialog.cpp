/*
 * Asks for one line of text before a transform runs. The field's text decides whether Run is
 * enabled, and both Enter and Run go through _submit(), which accepts only when something is left
 * after trimming. showTransformArgumentDialog() then returns that trimmed text, or nothing when
 * the dialog ended without being accepted.
 */
#include "ui/dialogs/transform_argument_dialog.h"

#include "ui/dialogs/dialog_end.h"
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TransformArgumentDialog::TransformArgumentDialog(const QString& title, const QString& label, const QString& hint,
                                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("transformArgumentDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setMinimumWidth(380);

    auto* heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(16);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);

    auto* fieldLabel = new QLabel(label, this);
    fieldLabel->setProperty("fieldLabel", true);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("argumentField"));
    m_field->setProperty("outlined", true);
    m_field->setPlaceholderText(hint);
    // Falls back to the title so that the field is never announced without a name because the
    // label is empty.
    m_field->setAccessibleName(label.isEmpty() ? title : label);
    m_field->setAccessibleDescription(hint);
    fieldLabel->setBuddy(m_field);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("argumentCancel"));
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    m_run = new QPushButton(tr("Run"), this);
    m_run->setObjectName(QStringLiteral("argumentRun"));
    m_run->setAccessibleName(tr("Run"));
    m_run->setProperty("filled", true);
    // The field starts empty and textChanged has not fired yet, so the blank state must be set by
    // hand.
    m_run->setEnabled(false);
    // With auto-default on, Enter in the field could also press Run in addition to the
    // returnPressed connection. Off for both buttons, it leaves Enter to _submit().
    m_run->setAutoDefault(false);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_run);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addSpacing(4);
    layout->addWidget(fieldLabel);
    layout->addWidget(m_field);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_run->setEnabled(!text.trimmed().isEmpty()); });
    // Enter on a blank field keeps the dialog open.
    connect(m_field, &QLineEdit::returnPressed, this, &TransformArgumentDialog::_submit);
    connect(m_run, &QPushButton::clicked, this, &TransformArgumentDialog::_submit);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_field->setFocus();
}

// "  French " gives "French"; blanks alone give an empty string, which _submit() refuses.
QString TransformArgumentDialog::argument() const {
    return m_field->text().trimmed();
}

void TransformArgumentDialog::_submit() {
    if (!argument().isEmpty())
        accept();
}

QCoro::Task<std::optional<QString>> showTransformArgumentDialog(QWidget* parent, QString title, QString label,
                                                                QString hint) {
    auto* dialog = new TransformArgumentDialog(title, label, hint, parent);
    // runDialog() still reads the argument after the dialog has ended and deletes the dialog
    // itself, so closing must not do so.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::ApplicationModal);
    return runDialog(dialog, DialogShow::openRaised, [](TransformArgumentDialog& ended, int code) {
        // The code is checked because the field keeps its text after Cancel; without this, a
        // cancelled entry would be returned as an answer.
        return code == QDialog::Accepted ? std::optional<QString>(ended.argument()) : std::nullopt;
    });
}
