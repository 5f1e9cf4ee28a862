/*
 * Records a new chord for the palette hotkey and reports whether to save it, reset to the default
 * or change nothing. Each chord from the recorder field goes to the availability check, and _sync
 * combines both into the error text and the state of the Save button. The buttons put their
 * outcome in m_result before the dialog closes, and showPaletteHotkeyDialog returns it to the
 * awaiting caller.
 */
#include "ui/preferences/palette_hotkey_dialog.h"

#include "ui/dialogs/dialog_end.h"

#include "ui/preferences/hotkey_recorder_field.h"
#include "ui/preferences/preferences_style.h"
#include "ui/preferences/transform_hotkey_editor_controller.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

PaletteHotkeyDialog::PaletteHotkeyDialog(const HotkeyChord& shown, HotkeyAvailabilityProbe probe, QWidget* parent)
    : QDialog(parent), m_availability(new HotkeyAvailability(std::move(probe), this)) {
    setObjectName(QStringLiteral("paletteHotkeyDialog"));
    setWindowTitle(tr("Set global hotkey"));
    setAccessibleName(tr("Set global hotkey"));
    setMinimumWidth(420);

    auto* heading = new QLabel(tr("Set global hotkey"), this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));
    auto* instruction = new QLabel(hotkeyDialogInstruction(), this);
    instruction->setWordWrap(true);
    instruction->setAccessibleName(instruction->text());
    m_field = new HotkeyRecorderField(shown, true, this);
    m_error = preferences_ui::errorText(this);

    m_reset = preferences_ui::textButton(tr("Reset to default"), this);
    m_reset->setObjectName(QStringLiteral("hotkeyReset"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setObjectName(QStringLiteral("hotkeySave"));
    m_save->setAccessibleName(tr("Save"));
    m_save->setProperty("filled", true);
    // With auto-default off on Cancel and Save, Enter pressed elsewhere in the dialog does not
    // trigger them.
    m_save->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(instruction);
    layout->addWidget(m_field);
    layout->addWidget(m_error);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    // _sync runs right after the check is requested, because the modifier rule depends on the
    // chord alone. It runs again whenever the availability reports a change.
    connect(m_field, &HotkeyRecorderField::chordChanged, this, [this](const HotkeyChord& chord) {
        m_availability->check(chord);
        _sync();
    });
    connect(m_availability, &HotkeyAvailability::changed, this, &PaletteHotkeyDialog::_sync);
    // The shown chord may have been taken by another program since it was stored.
    m_availability->check(shown);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_result = {PaletteHotkeyDialogResult::Outcome::reset, std::nullopt};
        accept();
    });
    // Rejecting leaves m_result as it was, since only Reset and Save write to it.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_save->isEnabled())
            return;
        m_result = {PaletteHotkeyDialogResult::Outcome::saved, m_field->chord()};
        accept();
    });
    _sync();
}

// Derives the error text and the Save button from the current chord and the availability problem.
// A missing modifier takes precedence: a lone letter key shows that message even if a problem is
// known too. Without a chord, Save is disabled but no modifier message appears.
void PaletteHotkeyDialog::_sync() {
    const std::optional<HotkeyChord>& chord = m_field->chord();
    const bool hasModifier = chord && chord->hasModifiers();
    QString error;
    if (chord && !hasModifier)
        error = hotkeyModifierRequiredMessage();
    else if (m_availability->problem())
        error = *m_availability->problem();
    preferences_ui::setErrorText(m_error, error);
    m_save->setEnabled(hasModifier && !m_availability->problem());
}

QCoro::Task<PaletteHotkeyDialogResult> showPaletteHotkeyDialog(QWidget* parent, HotkeyChord shown,
                                                               HotkeyAvailabilityProbe probe) {
    auto* dialog = new PaletteHotkeyDialog(shown, std::move(probe), parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Save and Reset both end with accept(), so the dialog code cannot tell them apart; the stored
    // result is returned instead.
    return runDialog(dialog, DialogShow::open, [](PaletteHotkeyDialog& ended, int) { return ended.result(); });
}
