/*
 * Declares a dialog class for one hotkey assignment, plus a coroutine function that returns what
 * was entered. The dialog keeps pointers to a controller, an availability checker and its widgets,
 * and exposes all of them except the checker. The constructor and the function take the same
 * inputs, optional existing assignment and probe, so a caller can either hold the dialog itself or
 * just await the result.
 */
#pragma once

#include "ui/preferences/hotkey_availability.h"
#include "ui/preferences/transform_hotkey_editor_controller.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>

// Forward declarations are enough because this header only uses these types through pointers.
class HotkeyRecorderField;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// "Add transform hotkey" / "Edit transform hotkey": the transform picker,
// the recorder, the skip-preview choice and the conflict check.
class TransformHotkeyEditorDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;

    TransformHotkeyEditorDialog(TransformHotkeyEditorController::Inputs inputs, std::optional<TransformHotkey> existing,
                                HotkeyAvailabilityProbe probe, QWidget* parent = nullptr);

    // Hands out a mutable controller from a const method, since the dialog's constness stops at
    // the pointer.
    TransformHotkeyEditorController& controller() const { return *m_controller; }
    QComboBox* transformPicker() const { return m_picker; }
    HotkeyRecorderField* recorderField() const { return m_field; }
    QCheckBox* skipPreviewBox() const { return m_skip; }
    QLabel* skipPreviewSubtitle() const { return m_skipSubtitle; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void _sync();

    TransformHotkeyEditorController* m_controller;
    HotkeyAvailability* m_availability;
    QComboBox* m_picker;
    HotkeyRecorderField* m_field;
    QLabel* m_error;
    QCheckBox* m_skip;
    QLabel* m_skipSubtitle;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

// The new assignment, or none when cancelled.
QCoro::Task<std::optional<TransformHotkey>>
showTransformHotkeyEditorDialog(QWidget* parent, TransformHotkeyEditorController::Inputs inputs,
                                std::optional<TransformHotkey> existing, HotkeyAvailabilityProbe probe);
