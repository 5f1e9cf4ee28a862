/*
 * Holds what is typed into a command editor and turns it into a command that can be described,
 * checked, saved or tried. Setters store a field, drop the shown problem and emit changed; hint,
 * draft and problem are worked out afresh from the fields. draft() builds the command, problem()
 * judges it, and save() passes it to the notifier only when problem() finds nothing. Trial runs
 * are separate: startTry() runs the same draft without storing it, and reports state, output and
 * failure through tryChanged. At most one run is held at a time.
 */
#include "ui/preferences/user_command_editor_controller.h"

#include "core/utils/command_words.h"
#include "state/user_commands_notifier.h"
#include "transforms/families/user_command_transforms.h"
#include "transforms/transform_run.h"

#include <QSet>
#include <algorithm>

namespace {

// An argument as the hint shows it: as it is when nothing in it could be
// mistaken for a separator, else between quotes, so "a b" does not read as
// two arguments and an empty one stays visible.
QString shownArgument(const QString& word) {
    // An empty word is never plain. A comma counts as a separator because hint() joins the
    // arguments with one: x,y is shown in quotes, while -r stays bare.
    const bool plain = !word.isEmpty() && std::none_of(word.begin(), word.end(), [](QChar c) {
        return c.isSpace() || c == u',' || c == u'"' || c == u'\u201C' || c == u'\u201D';
    });
    return plain ? word : u'\u201C' + word + u'\u201D';
}

} // namespace

UserCommandEditorController::UserCommandEditorController(UserCommandsNotifier& commands,
                                                         std::optional<UserCommand> existing,
                                                         TransformRunStarter startRun, QObject* parent)
    : QObject(parent), m_commands(commands), m_startRun(std::move(startRun)) {
    if (!existing)
        return;
    m_existingId = existing->id;
    m_name = existing->name;
    m_description = existing->description;
    m_commandLine = existing->commandLine();
    m_runInShell = existing->runInShell;
    m_workingFolder = existing->workingDirectory.value_or(QString());
    m_timeoutSeconds = existing->timeoutSeconds;
}

UserCommandEditorController::~UserCommandEditorController() {
    // Deleting the run ends its program now rather than at the next event loop turn.
    if (m_run) {
        // Nothing the run emits while it is being destroyed may reach this half-destroyed object.
        disconnect(m_run.get(), nullptr, this, nullptr);
        m_run.reset();
    }
}

// Setting the same value again does nothing, so it neither clears a shown problem nor emits
// changed(); the other setters work the same way.
void UserCommandEditorController::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    fieldChanged();
}

void UserCommandEditorController::setDescription(const QString& description) {
    if (m_description == description)
        return;
    m_description = description;
    fieldChanged();
}

void UserCommandEditorController::setCommandLine(const QString& line) {
    if (m_commandLine == line)
        return;
    m_commandLine = line;
    fieldChanged();
}

void UserCommandEditorController::setRunInShell(bool runInShell) {
    if (m_runInShell == runInShell)
        return;
    m_runInShell = runInShell;
    fieldChanged();
}

void UserCommandEditorController::setWorkingFolder(const QString& folder) {
    if (m_workingFolder == folder)
        return;
    m_workingFolder = folder;
    fieldChanged();
}

void UserCommandEditorController::setTimeoutSeconds(int seconds) {
    if (m_timeoutSeconds == seconds)
        return;
    m_timeoutSeconds = seconds;
    fieldChanged();
}

void UserCommandEditorController::fieldChanged() {
    m_shownProblem.reset();
    Q_EMIT changed();
}

QString UserCommandEditorController::hint() const {
    if (m_commandLine.trimmed().isEmpty())
        return {};
    if (m_runInShell)
        return tr("Runs /bin/sh -c with this line as its script.");
    const Result<QStringList> words = command_words::split(m_commandLine);
    if (!words)
        return words.error();
    // Relies on split giving at least one word for a line that is not blank. For the words tr, a
    // and b the result is "Runs tr with 2 arguments: a, b".
    const QString program = shownArgument(words.value().first());
    QStringList arguments;
    for (qsizetype i = 1; i < words.value().size(); ++i)
        arguments << shownArgument(words.value().at(i));
    if (arguments.isEmpty())
        return tr("Runs %1 with no arguments.").arg(program);
    if (arguments.size() == 1)
        return tr("Runs %1 with 1 argument: %2").arg(program, arguments.first());
    // One arg() call puts in all three strings at once, so a typed word such as %2 is not taken
    // for a place marker.
    return tr("Runs %1 with %2 arguments: %3")
        .arg(program, QString::number(arguments.size()), arguments.join(QStringLiteral(", ")));
}

// True exactly when hint() returns the split error, so its conditions must be kept in step with
// the ones there.
bool UserCommandEditorController::hintIsError() const {
    return !m_runInShell && !m_commandLine.trimmed().isEmpty() && !command_words::split(m_commandLine);
}

QString UserCommandEditorController::shellExplanation() const {
    if (m_runInShell)
        return tr("/bin/sh runs the line as a script, so pipes, variables and wildcards work. The selected text still "
                  "arrives on standard input only — it is never part of the script.");
    return tr("No shell is involved: quotes group words, and $ ; | * reach the program as they are.");
}

bool UserCommandEditorController::canSave() const {
    return !m_name.trimmed().isEmpty() && !m_commandLine.trimmed().isEmpty();
}

Result<UserCommand> UserCommandEditorController::draft() const {
    UserCommand command;
    command.id = m_existingId.value_or(QString());
    command.name = m_name;
    command.description = m_description;
    command.runInShell = m_runInShell;
    if (!m_workingFolder.trimmed().isEmpty())
        command.workingDirectory = m_workingFolder.trimmed();
    command.timeoutSeconds = m_timeoutSeconds;
    if (m_runInShell) {
        // The shell splits the script itself, so the whole line goes in as the program and the
        // arguments stay empty.
        command.program = m_commandLine;
        return Result<UserCommand>::success(std::move(command));
    }
    Result<QStringList> words = command_words::split(m_commandLine);
    if (!words)
        return Result<UserCommand>::failure(words.error());
    QStringList split = std::move(words).value();
    // takeFirst needs a word to take; a line with none leaves the program empty for problem() to
    // judge. For the words jq, -r and .a the program is jq and the arguments are -r and .a.
    if (!split.isEmpty())
        command.program = split.takeFirst();
    command.arguments = std::move(split);
    return Result<UserCommand>::success(std::move(command));
}

std::optional<QString> UserCommandEditorController::problem() const {
    const Result<UserCommand> entered = draft();
    UserCommand checked;
    if (entered) {
        checked = entered.value();
    } else {
        // The fields before the line are checked first, as they read.
        checked.id = m_existingId.value_or(QString());
        checked.name = m_name;
        // The unsplit line stands in for the program, so a line that cannot be split is not
        // mistaken for an empty one.
        checked.program = m_commandLine;
        checked.timeoutSeconds = m_timeoutSeconds;
    }
    if (std::optional<QString> problem = userCommandProblem(normalizedUserCommand(checked), m_commands.value()))
        return problem;
    if (!entered)
        return entered.error();
    return std::nullopt;
}

bool UserCommandEditorController::save() {
    m_shownProblem = problem();
    if (m_shownProblem) {
        Q_EMIT changed();
        return false;
    }
    // problem() returns none only if draft() succeeded, so value() is valid here.
    const UserCommand entered = draft().value();
    const Result<UserCommand> saved = isEditing() ? m_commands.update(entered) : m_commands.add(entered);
    if (!saved) {
        m_shownProblem = saved.error();
        Q_EMIT changed();
        return false;
    }
    m_saved = saved.value();
    return true;
}

void UserCommandEditorController::startTry(const QString& sample) {
    // Ending the old run first also cuts its signals, so late output cannot land in the fields
    // cleared below.
    endRun();
    m_tryOutput.clear();
    m_tryFailure.clear();
    const Result<UserCommand> entered = draft();
    if (!entered)
        return tryFailedWith(entered.error());
    UserCommand command = normalizedUserCommand(entered.value());
    // A try needs no name yet (nor one that differs from the others'), but
    // it needs something to run, in a folder that exists.
    UserCommand unnamed = command;
    // Only the copy gets this name; the command that runs keeps the entered one. The empty list
    // below means no comparison with stored commands.
    unnamed.name = QStringLiteral("Try");
    if (const std::optional<QString> problem = userCommandProblem(unnamed, {}))
        return tryFailedWith(*problem);
    // A new command has no id, so one not used by a stored command is made for this try; it is not
    // kept for a later save.
    if (command.id.isEmpty()) {
        QSet<QString> taken;
        for (const UserCommand& other : m_commands.value())
            taken.insert(other.id);
        command.id = mintUserCommandId(command.name, taken);
    }
    const TransformDefinition definition = userCommandTransforms({command}).first();
    m_run = m_startRun(definition, sample);
    if (!m_run)
        return tryFailedWith(tr("The command could not be started."));
    // State and connections are in place before start(), so a run that reports at once is neither
    // missed nor overwritten.
    m_tryState = TryState::running;
    TransformRun* run = m_run.get();
    connect(run, &TransformRun::output, this, [this](const QString& whole) {
        m_tryOutput = whole;
        Q_EMIT tryChanged();
    });
    connect(run, &TransformRun::finished, this, [this] {
        m_tryState = TryState::finished;
        Q_EMIT tryChanged();
    });
    connect(run, &TransformRun::failed, this, [this](const TransformError& error) { tryFailedWith(error.text()); });
    Q_EMIT tryChanged();
    run->start();
}

// Does nothing unless a try is running, so a finished result or failure is kept and callers need
// not check first.
void UserCommandEditorController::stopTry() {
    if (m_tryState != TryState::running)
        return;
    endRun();
    m_tryState = TryState::stopped;
    Q_EMIT tryChanged();
}

void UserCommandEditorController::endRun() {
    if (!m_run)
        return;
    // Disconnecting before cancel() keeps whatever the cancelled run still emits from changing the
    // try state. release() then leaves m_run null, so a second call does nothing.
    disconnect(m_run.get(), nullptr, this, nullptr);
    m_run->cancel();
    // Not deleted here: this may run inside one of the run's own signals.
    m_run.release()->deleteLater();
}

void UserCommandEditorController::tryFailedWith(const QString& message) {
    m_tryFailure = message;
    m_tryState = TryState::failed;
    Q_EMIT tryChanged();
}
