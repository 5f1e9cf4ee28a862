#pragma once

#include "ui/preferences/preset_editor_controller.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Asks the user for a file to link or import; none when nothing was chosen.
using ReferenceFilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
// The system's open-file dialog, without a file-type filter.
QCoro::Task<std::optional<QString>> pickReferenceFile(QWidget* parent);

// "New custom transform" / "Edit custom transform": name, instruction,
// reference file, model tier.
class PresetEditorDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 520;

    PresetEditorDialog(std::optional<CustomPreset> existing, ReferenceFilePicker picker, QWidget* parent = nullptr);

    PresetEditorController& controller() const { return *m_controller; }
    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* instructionField() const { return m_instruction; }
    QLabel* importErrorLabel() const { return m_importError; }
    QPushButton* useReferenceButton() const { return m_useReference; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* linkButton() const { return m_link; }
    QFrame* linkedFileRow() const { return m_linkedRow; }
    QLabel* linkedFileName() const { return m_linkedName; }
    QLabel* linkedFileStatus() const { return m_linkedStatus; }
    QPushButton* changeButton() const { return m_change; }
    QToolButton* removeLinkButton() const { return m_removeLink; }
    QLabel* linkErrorLabel() const { return m_linkError; }
    QButtonGroup* tierChoice() const { return m_tiers; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Run by the link, change and import buttons.
    QCoro::Task<> linkFromPicker();
    QCoro::Task<> importFromPicker();

private:
    void _sync();

    PresetEditorController* m_controller;
    ReferenceFilePicker m_picker;
    QLineEdit* m_name;
    QPlainTextEdit* m_instruction;
    QLabel* m_importError;
    QPushButton* m_useReference;
    QPushButton* m_import;
    QPushButton* m_link;
    QFrame* m_linkedRow;
    QLabel* m_linkedIcon;
    QLabel* m_linkedName;
    QLabel* m_linkedStatus;
    QPushButton* m_change;
    QToolButton* m_removeLink;
    QLabel* m_linkError;
    QButtonGroup* m_tiers;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

// Opens the editor over `parent`; the saved record, or none.
QCoro::Task<std::optional<PresetEditorResult>>
showCustomPresetEditorDialog(QWidget* parent, std::optional<CustomPreset> existing, ReferenceFilePicker picker);
