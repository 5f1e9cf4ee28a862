/*
 * Builds the form for adding or editing a custom transform and keeps it in step with a controller
 * that holds the edited state. User input goes from the widgets to the controller's setters, and
 * the controller's changed signal leads back to _sync, which refreshes the errors, the reference
 * file row and the confirm button. Instruction text that the controller replaces itself comes back
 * through instructionReplaced instead. Picking a file is a coroutine, so the dialog may be gone
 * when the answer arrives and is checked again after the wait. The caller gets a result only when
 * the dialog ended as accepted.
 */
#include "ui/preferences/preset_editor_dialog.h"

#include "ui/dialogs/dialog_end.h"

#include "ui/preferences/preferences_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The property is set before the label is first shown, so it needs no re-polish of the kind _sync
// does for properties that change later.
QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("fieldLabel", true);
    return label;
}

} // namespace

// Has no co_await: getOpenFileName blocks in its own modal loop, so the answer is known by the
// time the task is returned. A free function has no tr() of its own, hence the explicit
// translation context.
QCoro::Task<std::optional<QString>> pickReferenceFile(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(parent, QApplication::translate("PresetEditor", "Choose a file"));
    // Qt reports a cancelled dialog as an empty string; callers test for an absent value, so it is
    // converted here.
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// `existing` is handed to the controller without a move because the body still reads it to choose
// between the "Edit" and "New" wording.
PresetEditorDialog::PresetEditorDialog(std::optional<CustomPreset> existing, ReferenceFilePicker picker,
                                       QWidget* parent)
    : QDialog(parent), m_controller(new PresetEditorController(existing, this)), m_picker(std::move(picker)) {
    const bool editing = existing.has_value();
    const QString title = editing ? tr("Edit custom transform") : tr("New custom transform");
    setObjectName(QStringLiteral("presetEditorDialog"));
    setWindowTitle(title);
    setAccessibleName(title);

    auto* heading = new QLabel(title, this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));

    const preferences_ui::ScrolledForm scrolled = preferences_ui::scrolledForm(this, title, kContentWidth);
    QScrollArea* scroll = scrolled.scroll;
    QWidget* content = scrolled.content;

    // Name.
    m_name = new QLineEdit(content);
    m_name->setObjectName(QStringLiteral("presetName"));
    m_name->setProperty("outlined", true);
    m_name->setPlaceholderText(tr("e.g. Rewrite in my voice"));
    m_name->setAccessibleName(tr("Name"));
    m_name->setText(m_controller->name());
    QLabel* nameLabel = fieldLabel(tr("Name"), content);
    nameLabel->setBuddy(m_name);
    QLabel* nameSupport = preferences_ui::subduedText(tr("Appears in the list as \"Custom: <name>\""), content);
    // The support text contains "<name>", which automatic format detection could take for a markup
    // tag and swallow; plain text keeps it visible.
    nameSupport->setTextFormat(Qt::PlainText);

    // Instruction.
    m_instruction = new QPlainTextEdit(content);
    m_instruction->setObjectName(QStringLiteral("presetInstruction"));
    m_instruction->setProperty("outlined", true);
    m_instruction->setPlaceholderText(tr("e.g. Rewrite the text in a warm, first-person voice, keeping the meaning "
                                         "and any lists intact."));
    m_instruction->setAccessibleName(tr("Instruction"));
    // Tab leaves the field instead of inserting a tab character, so the form stays usable from the
    // keyboard.
    m_instruction->setTabChangesFocus(true);
    m_instruction->setPlainText(m_controller->instruction());
    // The field grows between three and eight text lines, with 16 pixels on top for its
    // surroundings: a line spacing of 17 gives 3 * 17 + 16 = 67 up to 8 * 17 + 16 = 152.
    const int line = QFontMetrics(m_instruction->font()).lineSpacing();
    m_instruction->setMinimumHeight(3 * line + 16);
    m_instruction->setMaximumHeight(8 * line + 16);
    QLabel* instructionLabel = fieldLabel(tr("Instruction"), content);
    instructionLabel->setBuddy(m_instruction);
    m_importError = preferences_ui::errorText(content);
    m_importError->setObjectName(QStringLiteral("importError"));

    // The label quotes the sentence from the controller, as the second note under the reference
    // file does, so a change of wording reaches both.
    m_useReference =
        preferences_ui::textButton(tr("Use \"%1\"").arg(PresetEditorController::referenceInstruction()), content);
    m_import = preferences_ui::textButton(tr("Import from file…"), content);
    m_import->setIcon(appIcon(AppIcon::fileImport, themeRoleColor(palette(), SchemeRole::primary)));
    m_import->setProperty("appIcon", int(AppIcon::fileImport));
    m_import->setProperty("primaryIcon", true);
    m_import->setToolTip(tr("Copies the file's text into the instruction once. Later edits to the file are not picked "
                            "up — to keep them in sync, link it as a reference file below instead."));
    // Repeats the tooltip for assistive technology, which may not reach text that appears on
    // hover.
    m_import->setAccessibleDescription(m_import->toolTip());
    auto* instructionActions = new QHBoxLayout();
    instructionActions->setContentsMargins(0, 0, 0, 0);
    instructionActions->addWidget(m_useReference);
    instructionActions->addStretch(1);
    instructionActions->addWidget(m_import);

    // Reference file.
    QLabel* referenceLabel = fieldLabel(tr("Reference file"), content);
    m_link = preferences_ui::outlinedButton(AppIcon::paperclip, tr("Link file…"), content);
    m_link->setObjectName(QStringLiteral("linkFile"));
    // Icon, texts and both buttons are children of this frame, so a single setVisible in _sync
    // shows or hides them together.
    m_linkedRow = new QFrame(content);
    m_linkedRow->setObjectName(QStringLiteral("linkedFileRow"));
    m_linkedRow->setProperty("linkedFile", true);
    m_linkedIcon = new QLabel(m_linkedRow);
    m_linkedName = new QLabel(m_linkedRow);
    m_linkedName->setProperty("settingTitle", true);
    m_linkedStatus = new QLabel(m_linkedRow);
    m_linkedStatus->setWordWrap(true);
    m_linkedStatus->setFont(AppTheme::font(TextStyle::bodySmall));
    // Word wrap would let a long status grow without limit; this caps it at two lines plus 2
    // pixels, for example 2 * 14 + 2 = 30 for a line spacing of 14.
    m_linkedStatus->setMaximumHeight(2 * QFontMetrics(m_linkedStatus->font()).lineSpacing() + 2);
    m_change = preferences_ui::textButton(tr("Change…"), m_linkedRow);
    m_removeLink = preferences_ui::iconButton(AppIcon::close, tr("Remove link"), m_linkedRow);
    auto* linkedTexts = new QVBoxLayout();
    linkedTexts->setSpacing(2);
    linkedTexts->addWidget(m_linkedName);
    linkedTexts->addWidget(m_linkedStatus);
    auto* linkedLayout = new QHBoxLayout(m_linkedRow);
    linkedLayout->setContentsMargins(10, 8, 6, 8);
    linkedLayout->setSpacing(8);
    linkedLayout->addWidget(m_linkedIcon, 0, Qt::AlignTop);
    linkedLayout->addLayout(linkedTexts, 1);
    linkedLayout->addWidget(m_change, 0, Qt::AlignVCenter);
    linkedLayout->addWidget(m_removeLink, 0, Qt::AlignVCenter);
    m_linkError = preferences_ui::errorText(content);
    m_linkError->setObjectName(QStringLiteral("linkError"));
    // The size limit in the text is formatted from kReferenceFileSizeLimit, so the note follows
    // the constant.
    QLabel* note = preferences_ui::subduedText(
        tr("Optional. Linked, not copied: the file is read again every time this transform runs, so you can keep "
           "editing it — a glossary, a style guide, examples — without touching the transform. Markdown (.md) or "
           "plain text (.txt), up to ") +
            formatFileSize(kReferenceFileSizeLimit) + u'.',
        content);
    QLabel* note2 = preferences_ui::subduedText(
        tr("Want the whole instruction to live in the file? Link it and set the instruction to \"%1\"")
            .arg(PresetEditorController::referenceInstruction()),
        content);

    // Tier.
    QLabel* tierLabel = fieldLabel(tr("Model tier"), content);
    auto* tierRow = new QHBoxLayout();
    tierRow->setSpacing(0);
    m_tiers = new QButtonGroup(this);
    m_tiers->setExclusive(true);
    // The button id is the tier's integer value, which the idClicked handler casts back to a
    // ModelTier. Qt gives a button an id of its own when passed -1, so no tier may have that
    // value.
    for (int i = 0; i < 3; ++i) {
        const ModelTier tier = kAllModelTiers[i];
        auto* button = new QPushButton(modelTierLabel(tier), content);
        button->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press a tier segment.
        button->setAutoDefault(false);
        // Tells the style which end of the joined row a segment is: index 0 is "first", 1 is
        // "middle" and 2 is "last". The row's zero spacing makes the segments touch.
        button->setProperty("segment", i == 0 ? "first" : i == 2 ? "last" : "middle");
        button->setAccessibleName(modelTierLabel(tier));
        // Sets the starting tier without calling back into the controller, since idClicked reports
        // clicks and not setChecked.
        button->setChecked(tier == m_controller->tier());
        m_tiers->addButton(button, int(tier));
        tierRow->addWidget(button);
    }
    tierRow->addStretch(1);

    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 4, 0);
    form->setSpacing(6);
    form->addWidget(nameLabel);
    form->addWidget(m_name);
    form->addWidget(nameSupport);
    form->addSpacing(8);
    form->addWidget(instructionLabel);
    form->addWidget(m_instruction);
    form->addWidget(m_importError);
    form->addLayout(instructionActions);
    form->addSpacing(8);
    form->addWidget(referenceLabel);
    // The alignment keeps the button at its natural width; without it the layout would stretch it
    // across the whole column.
    form->addWidget(m_link, 0, Qt::AlignLeft);
    form->addWidget(m_linkedRow);
    form->addWidget(m_linkError);
    form->addWidget(note);
    form->addWidget(note2);
    form->addSpacing(8);
    form->addWidget(tierLabel);
    form->addLayout(tierRow);
    form->addStretch(1);

    const preferences_ui::ConfirmButtons confirmRow =
        preferences_ui::confirmButtons(this, editing ? tr("Save") : tr("Add"), QStringLiteral("presetConfirm"));
    m_cancel = confirmRow.cancel;
    m_confirm = confirmRow.confirm;
    QHBoxLayout* buttons = confirmRow.row;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    // The stretch gives all spare height to the form, so the heading and the buttons stay in view
    // while the fields scroll.
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    resize(kContentWidth + 64, 640);

    // textEdited fires for typing but not for setText, so filling the field from code does not
    // come back as an edit.
    connect(m_name, &QLineEdit::textEdited, m_controller, &PresetEditorController::setName);
    connect(m_name, &QLineEdit::returnPressed, this, [this] { m_instruction->setFocus(); });
    // Unlike textEdited above, textChanged also fires for changes made by code, which is why the
    // instructionReplaced handler has to block signals.
    connect(m_instruction, &QPlainTextEdit::textChanged, this,
            [this] { m_controller->setInstruction(m_instruction->toPlainText()); });
    connect(m_controller, &PresetEditorController::instructionReplaced, this, [this](const QString& text) {
        // Without the blocker, setPlainText would emit textChanged and feed the controller's own
        // text back into setInstruction as if the user had typed it. The blocker ends with the
        // lambda, so later typing is reported again.
        const QSignalBlocker block(m_instruction);
        m_instruction->setPlainText(text);
    });
    connect(m_useReference, &QPushButton::clicked, m_controller, &PresetEditorController::useReferenceInstruction);
    connect(m_import, &QPushButton::clicked, this, [this] { importFromPicker(); });
    connect(m_link, &QPushButton::clicked, this, [this] { linkFromPicker(); });
    // Change runs the same steps as Link. Choosing nothing returns before linkFile is called, so
    // the present link stays.
    connect(m_change, &QPushButton::clicked, this, [this] { linkFromPicker(); });
    connect(m_removeLink, &QToolButton::clicked, m_controller, &PresetEditorController::removeLink);
    // idClicked passes the integer given to addButton, so the cast restores the same tier.
    connect(m_tiers, &QButtonGroup::idClicked, this, [this](int id) { m_controller->setTier(ModelTier(id)); });
    connect(m_controller, &PresetEditorController::changed, this, &PresetEditorDialog::_sync);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // On success result() is asked twice: here to decide whether to close, and again by
    // showCustomPresetEditorDialog for the value it returns.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // A name that is only the "Custom:" prefix leaves the dialog open.
        if (m_controller->result())
            accept();
    });
    // The controller was built before its changed signal was connected, so the first state has to
    // be applied by hand. Otherwise the link button and the linked row would both be shown.
    _sync();
    // Focus is set from the event loop, after the constructor has returned. With the field as
    // context object, Qt drops the call if the field is destroyed first.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(); });
}

// Waits for the picker, then hands the chosen path to the controller. The button handlers discard
// the returned task and the coroutine runs on by itself, so it has to allow for the dialog being
// deleted during the wait.
QCoro::Task<> PresetEditorDialog::linkFromPicker() {
    QPointer<PresetEditorDialog> self(this);
    // The copy lives in the coroutine's frame, so the function object and what it captured outlast
    // the dialog's m_picker while the picker is still running. An empty picker leaves the path
    // unset and ends the call below.
    const ReferenceFilePicker picker = m_picker;
    std::optional<QString> path;
    if (picker) {
        QCoro::Task<std::optional<QString>> picking = picker(this);
        path = co_await std::move(picking);
    }
    // `self` is tested first because the dialog may have been destroyed during the wait. A dialog
    // that was closed but not yet deleted is no longer visible, and the late choice is dropped.
    if (!self || !path || !self->isVisible())
        co_return;
    QCoro::Task<> linking = self->m_controller->linkFile(*path);
    // No member is touched after this wait, so `self` needs no second check.
    co_await std::move(linking);
}

// Follows the same pattern as linkFromPicker but passes the path to importFile. It returns no
// outcome, so what the dialog shows of the import comes through the controller's signals.
QCoro::Task<> PresetEditorDialog::importFromPicker() {
    QPointer<PresetEditorDialog> self(this);
    const ReferenceFilePicker picker = m_picker;
    std::optional<QString> path;
    if (picker) {
        QCoro::Task<std::optional<QString>> picking = picker(this);
        path = co_await std::move(picking);
    }
    if (!self || !path)
        co_return;
    QCoro::Task<> importing = self->m_controller->importFile(*path);
    co_await std::move(importing);
}

// Copies the controller's state into the widgets and can be run at any time, as it depends on
// nothing but that state. It leaves the name, the instruction text and the tier buttons alone;
// rewriting the text on each change would disturb the cursor while the user types.
void PresetEditorDialog::_sync() {
    const PresetEditorController& c = *m_controller;
    preferences_ui::setErrorText(m_importError, c.importError().value_or(QString()));
    m_instruction->setProperty("error", c.importError().has_value());
    // A style sheet does not look at a dynamic property again when its value changes; unpolish and
    // polish make the style apply the new "error" value.
    m_instruction->style()->unpolish(m_instruction);
    m_instruction->style()->polish(m_instruction);
    m_useReference->setVisible(c.offersReferenceInstruction());

    const bool linked = c.referencePath().has_value();
    // Exactly one of the button and the row is visible, depending on whether a path is linked.
    m_link->setVisible(!linked);
    m_linkedRow->setVisible(linked);
    // The path is dereferenced below, so this block must run only while one is set. Without a link
    // the hidden row keeps its old contents until the next link overwrites them.
    if (linked) {
        const bool error = c.statusIsError();
        const QColor errorColor = themeRoleColor(palette(), SchemeRole::error);
        const QColor muted = themeRoleColor(palette(), SchemeRole::onSurfaceVariant);
        const QIcon icon = error ? appIcon(AppIcon::error, errorColor, 18) : appIcon(AppIcon::document, muted, 18);
        m_linkedIcon->setPixmap(icon.pixmap(18, 18));
        // The row shows only the last part of the path, such as "guide.md" for "/docs/guide.md";
        // the tooltip holds the full path to tell files of the same name apart.
        const QString fileName = QFileInfo(*c.referencePath()).fileName();
        m_linkedName->setText(fileName);
        m_linkedName->setToolTip(*c.referencePath());
        m_linkedName->setAccessibleName(fileName);
        m_linkedStatus->setText(c.statusLine());
        m_linkedStatus->setAccessibleName(c.statusLine());
        setTextTone(m_linkedStatus, error ? TextTone::error : TextTone::secondary);
        m_linkedRow->setProperty("error", error);
        // Needed for the row's "error" property for the same reason as for the instruction field
        // above.
        m_linkedRow->style()->unpolish(m_linkedRow);
        m_linkedRow->style()->polish(m_linkedRow);
        m_linkedRow->setAccessibleName(tr("Reference file %1").arg(fileName));
    }
    preferences_ui::setErrorText(m_linkError, c.linkError().value_or(QString()));
    m_confirm->setEnabled(c.canSave());
}

QCoro::Task<std::optional<PresetEditorResult>>
showCustomPresetEditorDialog(QWidget* parent, std::optional<CustomPreset> existing, ReferenceFilePicker picker) {
    auto* dialog = new PresetEditorDialog(std::move(existing), std::move(picker), parent);
    // Qt does not apply a new modality to a window that is already visible, so it is set before
    // runDialog opens the dialog.
    dialog->setWindowModality(Qt::ApplicationModal);
    // The result is read from the ended dialog's controller inside the callback. Any code other
    // than Accepted, such as Cancel, yields none.
    return runDialog(dialog, DialogShow::open, [](PresetEditorDialog& ended, int code) {
        return code == QDialog::Accepted ? ended.controller().result() : std::nullopt;
    });
}
