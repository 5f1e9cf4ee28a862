#pragma once

#include "core/models/transform_definition.h"
#include "core/models/user_command.h"
#include "core/utils/result.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TransformRun;
class UserCommandsNotifier;

// Starts a run of a transform on a text (the application's
// TransformExecutor::execute); the run has not been started yet.
using TransformRunStarter = std::function<std::unique_ptr<TransformRun>(const TransformDefinition&, const QString&)>;

// The user command editor's state and rules, without widgets: the entered
// fields, the line that says what will run, the problem shown after a save
// attempt, saving through the notifier, and "Try it" runs of the command as
// it is entered.
class UserCommandEditorController final : public QObject {
    Q_OBJECT
public:
    enum class TryState {
        idle,     // nothing tried yet
        running,  // a try is on; tryOutput() grows
        finished, // the program ended well; tryOutput() is its result
        failed,   // tryFailure() says why
        stopped,  // the user stopped it; tryOutput() is what came before
    };

    // `existing` set: editing that command (its id stays).
    UserCommandEditorController(UserCommandsNotifier& commands, std::optional<UserCommand> existing,
                                TransformRunStarter startRun, QObject* parent = nullptr);
    ~UserCommandEditorController() override;

    bool isEditing() const { return m_existingId.has_value(); }
    const QString& name() const { return m_name; }
    const QString& description() const { return m_description; }
    const QString& commandLine() const { return m_commandLine; }
    bool runInShell() const { return m_runInShell; }
    const QString& workingFolder() const { return m_workingFolder; }
    int timeoutSeconds() const { return m_timeoutSeconds; }

    // Every change clears the shown problem.
    void setName(const QString& name);
    void setDescription(const QString& description);
    void setCommandLine(const QString& line);
    void setRunInShell(bool runInShell);
    void setWorkingFolder(const QString& folder);
    void setTimeoutSeconds(int seconds);

    // What will run, as the line under the command reads: "Runs jq with 1
    // argument: .items[]", the shell's part, or the reason the line cannot be
    // split (then hintIsError()). Empty while the line is blank.
    QString hint() const;
    bool hintIsError() const;
    // What the shell switch means in its current position.
    QString shellExplanation() const;

    // Both name and command line hold text.
    bool canSave() const;
    // The command as entered (not yet cleaned up), or the reason the line
    // cannot be split.
    Result<UserCommand> draft() const;
    // Why the command as entered cannot be saved; none when it can.
    std::optional<QString> problem() const;
    // The problem shown since the last save attempt, until a field changes.
    const std::optional<QString>& shownProblem() const { return m_shownProblem; }
    // Adds or updates the command; false (and the problem shown) when it is
    // refused. savedCommand() then holds what was stored.
    bool save();
    const std::optional<UserCommand>& savedCommand() const { return m_saved; }

    // Runs the command as entered on `sample`; a try still running is ended first.
    void startTry(const QString& sample);
    // Ends a running try; what it wrote so far stays.
    void stopTry();
    TryState tryState() const { return m_tryState; }
    bool isTrying() const { return m_tryState == TryState::running; }
    const QString& tryOutput() const { return m_tryOutput; }
    const QString& tryFailure() const { return m_tryFailure; }

Q_SIGNALS:
    void changed();
    void tryChanged();

private:
    void fieldChanged();
    void endRun();
    void tryFailedWith(const QString& message);

    UserCommandsNotifier& m_commands;
    std::optional<QString> m_existingId;
    TransformRunStarter m_startRun;
    QString m_name;
    QString m_description;
    QString m_commandLine;
    bool m_runInShell = false;
    QString m_workingFolder;
    int m_timeoutSeconds = UserCommand::kDefaultTimeoutSeconds;
    std::optional<QString> m_shownProblem;
    std::optional<UserCommand> m_saved;

    std::unique_ptr<TransformRun> m_run;
    TryState m_tryState = TryState::idle;
    QString m_tryOutput;
    QString m_tryFailure;
};
