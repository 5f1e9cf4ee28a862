/*
 * Lets the user pick a transform, record a chord and set the skip-preview flag, with the rules
 * kept in a controller. Widget signals feed the controller, and its changed signal runs _sync,
 * which sets the error line, the subtitle and the Save button. A recorded chord is stored first
 * and then sent to the availability check, whose answer returns to the controller as a message
 * that blocks saving. On acceptance the caller receives the controller's result, otherwise none.
 */
#include "ui/preferences/transform_hotkey_editor_dialog.h"

#include "ui/dialogs/dialog_end.h"

#include "ui/preferences/hotkey_recorder_field.h"
#include "ui/preferences/preferences_style.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// `inputs` is moved into the controller, so the body asks the controller for the choices.
// `existing` is passed without a move because the body still reads it.
TransformHotkeyEditorDialog::TransformHotkeyEditorDialog(TransformHotkeyEditorController::Inputs inputs,
                                                         std::optional<TransformHotkey> existing,
                                                         HotkeyAvailabilityProbe probe, QWidget* parent)
    : QDialog(parent), m_controller(new TransformHotkeyEditorController(std::move(inputs), existing, this)),
      m_availability(new HotkeyAvailability(std::move(probe), this)) {
    const bool editing = existing.has_value();
    const QString title = editing ? tr("Edit transform hotkey") : tr("Add transform hotkey");
    setObjectName(QStringLiteral("transformHotkeyEditor"));
    setWindowTitle(title);
    setAccessibleName(title);
    // The 48 pixels are the layout's left and right margins of 24 each, so the picker of width
    // kWidth fits exactly.
    setFixedWidth(kWidth + 48);

    auto* heading = new QLabel(title, this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));

    auto* pickerLabel = new QLabel(tr("Transform"), this);
    pickerLabel->setProperty("fieldLabel", true);
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("transformPicker"));
    m_picker->setAccessibleName(tr("Transform"));
    m_picker->setFixedWidth(kWidth);
    m_picker->setEditable(true);
    // The field is editable for searching; typed text must not become a list entry, as it would
    // carry no transform id.
    m_picker->setInsertPolicy(QComboBox::NoInsert);
    m_picker->setMaxVisibleItems(10); // about 280 high
    m_picker->lineEdit()->setPlaceholderText(tr("Choose a transform"));
    m_picker->lineEdit()->setAccessibleName(tr("Transform"));
    for (const TransformDefinition& transform : m_controller->choices())
        m_picker->addItem(transform.name, transform.id);
    // Matches anywhere in the name, so typing "mail" also finds "Reply to mail".
    m_picker->completer()->setFilterMode(Qt::MatchContains);
    m_picker->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Filling an empty combo box selects its first item, so a new assignment resets the index to
    // -1 and shows the placeholder. This runs before currentIndexChanged is connected and is not
    // reported as a user's choice.
    m_picker->setCurrentIndex(editing ? m_picker->findData(existing->transformId) : -1);
    // Matches the controller, which ignores chooseTransform while editing.
    m_picker->setEnabled(!editing);
    pickerLabel->setBuddy(m_picker);

    auto* instruction = new QLabel(hotkeyDialogInstruction(), this);
    instruction->setWordWrap(true);
    instruction->setAccessibleName(instruction->text());
    m_field =
        new HotkeyRecorderField(editing ? std::optional<HotkeyChord>(existing->hotKey) : std::nullopt, editing, this);
    m_error = preferences_ui::errorText(this);

    m_skip = new QCheckBox(tr("Skip preview (YOLO)"), this);
    m_skip->setObjectName(QStringLiteral("skipPreview"));
    m_skip->setAccessibleName(tr("Skip preview (YOLO)"));
    m_skip->setChecked(m_controller->skipPreview());
    // Left empty here; the _sync call at the end of the constructor fills it in.
    m_skipSubtitle = preferences_ui::subduedText(QString(), this);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAccessibleName(tr("Cancel"));
    // Turned off here and on Save, so Enter pressed in another field does not trigger either
    // button.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("hotkeySave"));
    m_save->setAccessibleName(tr("Save"));
    m_save->setProperty("filled", true);
    m_save->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(heading);
    layout->addSpacing(4);
    layout->addWidget(pickerLabel);
    layout->addWidget(m_picker);
    layout->addSpacing(6);
    layout->addWidget(instruction);
    layout->addWidget(m_field);
    layout->addWidget(m_error);
    layout->addSpacing(4);
    layout->addWidget(m_skip);
    layout->addWidget(m_skipSubtitle);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means no item is selected, so there is no id to pass on.
        if (index >= 0)
            m_controller->chooseTransform(m_picker->itemData(index).toString());
    });
    connect(m_field, &HotkeyRecorderField::chordChanged, this, [this](const HotkeyChord& chord) {
        // Must come before conflict(), which judges the stored chord. It also clears the message
        // left by the previous chord.
        m_controller->setChord(chord);
        // Only a chord that could otherwise be saved is worth asking the window system about.
        m_availability->check(m_controller->conflict() ? std::nullopt : std::optional<HotkeyChord>(chord));
    });
    connect(m_availability, &HotkeyAvailability::changed, this,
            [this] { m_controller->setUnavailableMessage(m_availability->problem()); });
    // The stored chord is checked when editing starts, before anything is recorded. It follows the
    // connection above so that an immediate answer is not lost.
    if (editing)
        m_availability->check(existing->hotKey);
    connect(m_skip, &QCheckBox::toggled, m_controller, &TransformHotkeyEditorController::setSkipPreview);
    connect(m_controller, &TransformHotkeyEditorController::changed, this, &TransformHotkeyEditorDialog::_sync);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The rules are asked again at the moment of closing, so acceptance does not rest on the
        // button's enabled state alone.
        if (m_controller->canSave())
            accept();
    });
    // Applies the starting state, including anything set before the changed signal was connected.
    _sync();
}

// One label serves three problems, so the first that applies wins: missing modifier, then
// conflict, then unavailability. A bare key that also conflicts shows only the modifier message.
void TransformHotkeyEditorDialog::_sync() {
    QString error;
    if (const std::optional<QString> modifier = m_controller->modifierError())
        error = *modifier;
    else if (const std::optional<QString> conflict = m_controller->conflict())
        error = *conflict;
    else if (m_controller->unavailableMessage())
        error = *m_controller->unavailableMessage();
    preferences_ui::setErrorText(m_error, error);
    m_skipSubtitle->setText(m_controller->skipPreviewSubtitle());
    m_skip->setAccessibleDescription(m_controller->skipPreviewSubtitle());
    m_save->setEnabled(m_controller->canSave());
}

QCoro::Task<std::optional<TransformHotkey>>
showTransformHotkeyEditorDialog(QWidget* parent, TransformHotkeyEditorController::Inputs inputs,
                                std::optional<TransformHotkey> existing, HotkeyAvailabilityProbe probe) {
    auto* dialog = new TransformHotkeyEditorDialog(std::move(inputs), std::move(existing), std::move(probe), parent);
    // Set before the dialog opens, because Qt does not apply a new modality to a visible window.
    dialog->setWindowModality(Qt::ApplicationModal);
    // The callback reads the result while it still has the ended dialog at hand; the controller
    // belongs to that dialog and is destroyed with it.
    return runDialog(dialog, DialogShow::open, [](TransformHotkeyEditorDialog& ended, int code) {
        return code == QDialog::Accepted ? ended.controller().result() : std::nullopt;
    });
}
