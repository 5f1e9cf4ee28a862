#pragma once

#include "ui/preferences/user_command_editor_controller.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// Asks the user for a folder; none when nothing was chosen.
using FolderPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
// The system's choose-a-folder dialog.
QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent);

// What the command editor reaches outside itself.
struct UserCommandEditorServices {
    TransformRunStarter startRun; // the runs of "Try it"
    FolderPicker pickFolder;      // "Choose…" of the working folder
};

// "New command" / "Edit command": name, description, the command line with
// what it will run, the shell switch, working folder, time-out, and "Try it"
// on a sample text. Saving goes through the notifier; a refused command
// keeps the dialog open with the reason.
class UserCommandEditorDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 520;

    UserCommandEditorDialog(UserCommandsNotifier& commands, std::optional<UserCommand> existing,
                            UserCommandEditorServices services, QWidget* parent = nullptr);

    UserCommandEditorController& controller() const { return *m_controller; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* descriptionField() const { return m_description; }
    QLineEdit* commandField() const { return m_command; }
    QLabel* commandHint() const { return m_hint; }
    QCheckBox* shellSwitch() const { return m_shell; }
    QLabel* shellExplanation() const { return m_shellExplanation; }
    QLineEdit* folderField() const { return m_folder; }
    QPushButton* chooseFolderButton() const { return m_chooseFolder; }
    QSpinBox* timeoutField() const { return m_timeout; }
    QPlainTextEdit* sampleField() const { return m_sample; }
    QPushButton* tryButton() const { return m_try; }
    QPlainTextEdit* tryResult() const { return m_result; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Run by "Choose…".
    QCoro::Task<> chooseFolder();

    // Ends a running try on every way out.
    void done(int result) override;

private:
    void buildTrySection(QWidget* content, QVBoxLayout* form);
    void sync();
    void syncTry();
    void showTryText();

    UserCommandEditorController* m_controller;
    FolderPicker m_pickFolder;
    QLineEdit* m_name;
    QLineEdit* m_description;
    QLineEdit* m_command;
    QLabel* m_hint;
    QCheckBox* m_shell;
    QLabel* m_shellExplanation;
    QLineEdit* m_folder;
    QPushButton* m_chooseFolder;
    QSpinBox* m_timeout;
    QPlainTextEdit* m_sample = nullptr;
    QPushButton* m_try = nullptr;
    QPlainTextEdit* m_result = nullptr;
    QLabel* m_problem;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    bool m_tryTextPending = false;
};

// Opens the editor over `parent` and waits until it closes; true when the
// command was saved.
QCoro::Task<bool> showUserCommandEditorDialog(QWidget* parent, UserCommandsNotifier& commands,
                                              std::optional<UserCommand> existing, UserCommandEditorServices services);
