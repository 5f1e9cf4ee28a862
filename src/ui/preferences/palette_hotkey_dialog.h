#pragma once

#include "core/models/hotkey_chord.h"
#include "ui/preferences/hotkey_availability.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>

class HotkeyRecorderField;
class QLabel;
class QPushButton;

// How the "Set global hotkey" dialog ended.
struct PaletteHotkeyDialogResult {
    enum class Outcome { saved, reset, cancelled };
    Outcome outcome = Outcome::cancelled;
    std::optional<HotkeyChord> chord; // set when saved
};

// "Set global hotkey": a recorder starting with the shown chord, and
// "Reset to default", "Cancel" and "Save" (only for a chord with a modifier
// that no other program holds).
class PaletteHotkeyDialog final : public QDialog {
    Q_OBJECT
public:
    PaletteHotkeyDialog(const HotkeyChord& shown, HotkeyAvailabilityProbe probe, QWidget* parent = nullptr);

    PaletteHotkeyDialogResult result() const { return m_result; }
    HotkeyRecorderField* recorderField() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }

private:
    void _sync();

    HotkeyRecorderField* m_field;
    HotkeyAvailability* m_availability;
    QLabel* m_error;
    QPushButton* m_reset;
    QPushButton* m_cancel;
    QPushButton* m_save;
    PaletteHotkeyDialogResult m_result;
};

QCoro::Task<PaletteHotkeyDialogResult> showPaletteHotkeyDialog(QWidget* parent, HotkeyChord shown,
                                                               HotkeyAvailabilityProbe probe);
