// The user command editor's rules on a real preference file and with real
// programs: what the line under the command says, the problems a save shows
// and when they go away, the shell switch, saving through the notifier, and
// "Try it" runs that finish, fail or are stopped.

#include "support/process_probe.h"
#include "support/test_app_state.h"

#include "state/app_state.h"
#include "state/user_commands_notifier.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_run.h"
#include "ui/preferences/user_command_editor_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using TryState = UserCommandEditorController::TryState;

// Sets up what the tests share: an application state with its list of saved commands and its
// executor, and controllers built on top of them. A save goes through the controller into that
// list, where the test reads it back. A try goes through the callback from editor(), which notes
// the definition in m_tried and then runs the real program, so a test can check both what was
// started and what came out.
class UserCommandEditorControllerTest : public ::testing::Test {
protected:
    void SetUp() override { m_state = makeTestAppState(m_dir); }

    // Every call returns a fresh controller on the same saved list. The callback captures this
    // fixture, so a controller must not outlive the test.
    std::unique_ptr<UserCommandEditorController> editor(std::optional<UserCommand> existing = std::nullopt) {
        return std::make_unique<UserCommandEditorController>(
            m_state->userCommands(), std::move(existing),
            [this](const TransformDefinition& definition, const QString& text) {
                // Noted before the run begins, so the list counts the runs the controller asked
                // for. A try it refuses by itself leaves the count unchanged.
                m_tried.append(definition);
                return m_state->transformExecutor().execute(definition, text);
            });
    }

    // Stores a command directly, past the editor's own checks, and returns it as the list holds
    // it, with the id it was given.
    UserCommand saved(const QString& name, const QString& program, const QStringList& arguments = {}) {
        UserCommand command;
        command.name = name;
        command.program = program;
        command.arguments = arguments;
        const Result<UserCommand> added = m_state->userCommands().add(command);
        EXPECT_TRUE(added) << added.error().toStdString();
        return added.value();
    }

    // Ends on success, failure and stop alike, so a caller has to look at tryState() to tell them
    // apart.
    static bool waitUntilEnded(const UserCommandEditorController& editor) {
        return QTest::qWaitFor([&] { return !editor.isTrying(); }, 10000);
    }

    // Declared before m_state and so destroyed after it: the folder is still there while the state
    // shuts down.
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    QList<TransformDefinition> m_tried;
};

TEST_F(UserCommandEditorControllerTest, TheHintSaysWhatWillRun) {
    struct Case {
        const char* line;
        bool shell;
        QString hint;
        bool error;
    };
    // An argument is put in curly quotes where its bounds would be unclear: when it is empty, or
    // holds a space or a comma. ".items[]" and "$HOME;" are shown bare. The line "echo 'oops"
    // appears twice: it is an error when the editor splits it into words, but not in shell mode,
    // where /bin/sh reads the line.
    const Case cases[] = {
        {"", false, QString(), false},
        {"   ", false, QString(), false},
        {"column", false, QStringLiteral("Runs column with no arguments."), false},
        {"jq '.items[]'", false, QStringLiteral("Runs jq with 1 argument: .items[]"), false},
        {"sed -e 's/a b/c/'", false, QStringLiteral("Runs sed with 2 arguments: -e, \u201Cs/a b/c/\u201D"), false},
        {"printf '' a,b", false, QStringLiteral("Runs printf with 2 arguments: \u201C\u201D, \u201Ca,b\u201D"), false},
        {"'/opt/my tools/fmt' --wide", false,
         QStringLiteral("Runs \u201C/opt/my tools/fmt\u201D with 1 argument: --wide"), false},
        {"grep $HOME;", false, QStringLiteral("Runs grep with 1 argument: $HOME;"), false},
        {"echo 'oops", false, QStringLiteral("A quote is not closed."), true},
        {"echo oops\\", false, QStringLiteral("The line ends with a lone backslash."), true},
        {"echo 'oops", true, QStringLiteral("Runs /bin/sh -c with this line as its script."), false},
        {"sort | uniq -c", true, QStringLiteral("Runs /bin/sh -c with this line as its script."), false},
    };
    for (const Case& c : cases) {
        auto entering = editor();
        // The switch is set first, so the hint has to follow a line typed in either mode.
        entering->setRunInShell(c.shell);
        entering->setCommandLine(QString::fromUtf8(c.line));
        EXPECT_EQ(entering->hint(), c.hint) << c.line;
        EXPECT_EQ(entering->hintIsError(), c.error) << c.line;
    }
}

TEST_F(UserCommandEditorControllerTest, TheShellSwitchChangesTheExplanationAndWhatIsSaved) {
    auto entering = editor();
    EXPECT_EQ(entering->shellExplanation(),
              QStringLiteral("No shell is involved: quotes group words, and $ ; | * reach the program as they are."));
    entering->setName(QStringLiteral("Count words"));
    // The C++ escape leaves a backslash and an "n" inside the single quotes. The editor must keep
    // them as two characters and leave their meaning to tr.
    entering->setCommandLine(QStringLiteral("tr -s ' ' '\\n' | sort | uniq -c"));
    const Result<UserCommand> direct = entering->draft();
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct.value().program, QStringLiteral("tr"));
    // Without a shell the pipes are plain words, so tr would be given all eight arguments, the
    // names of the other programs among them.
    EXPECT_EQ(direct.value().arguments,
              (QStringList{QStringLiteral("-s"), QStringLiteral(" "), QStringLiteral("\\n"), QStringLiteral("|"),
                           QStringLiteral("sort"), QStringLiteral("|"), QStringLiteral("uniq"), QStringLiteral("-c")}));

    // The text is not entered again: the same line is now read in the other way.
    entering->setRunInShell(true);
    EXPECT_EQ(entering->shellExplanation(),
              QStringLiteral("/bin/sh runs the line as a script, so pipes, variables and wildcards work. The selected "
                             "text still arrives on standard input only — it is never part of the script."));
    ASSERT_TRUE(entering->save());
    const UserCommand stored = m_state->userCommands().value().first();
    EXPECT_TRUE(stored.runInShell);
    // In shell mode the whole line is stored as the program, with its quotes, and the argument
    // list stays empty.
    EXPECT_EQ(stored.program, QStringLiteral("tr -s ' ' '\\n' | sort | uniq -c"));
    EXPECT_TRUE(stored.arguments.isEmpty());
    // The id comes from the name: lower case, with the space turned into an underscore.
    EXPECT_EQ(stored.id, QStringLiteral("command.count_words"));
}

TEST_F(UserCommandEditorControllerTest, ASaveShowsTheProblemUntilAFieldChanges) {
    // The one command already stored, which the duplicate-name cases run into.
    saved(QStringLiteral("Pretty JSON"), QStringLiteral("jq"), {QStringLiteral(".")});
    const QString missingFolder = m_dir.filePath(QStringLiteral("not-there"));
    struct Case {
        QString name;
        QString line;
        bool shell;
        QString folder;
        QString problem;
    };
    // Each case fails for a reason of its own. 81 characters are one too many. " pretty json " is
    // trimmed and compared without regard to case, while the message quotes the stored spelling. A
    // pair of empty quotes is not a blank line, yet it parses to an empty program name.
    const Case cases[] = {
        {QStringLiteral("  "), QStringLiteral("cat"), false, QString(), QStringLiteral("Give the command a name.")},
        {QString(81, u'n'), QStringLiteral("cat"), false, QString(),
         QStringLiteral("The name is longer than 80 characters.")},
        {QStringLiteral(" pretty json "), QStringLiteral("cat"), false, QString(),
         QStringLiteral("Another command is already called \"Pretty JSON\".")},
        {QStringLiteral("Quoted"), QStringLiteral("''"), false, QString(), QStringLiteral("Give the program to run.")},
        {QStringLiteral("Shell"), QStringLiteral("  "), true, QString(),
         QStringLiteral("Give the shell command to run.")},
        {QStringLiteral("Open quote"), QStringLiteral("echo 'oops"), false, QString(),
         QStringLiteral("A quote is not closed.")},
        // The name is read before the line, as the fields are.
        {QStringLiteral("pretty JSON"), QStringLiteral("echo 'oops"), false, QString(),
         QStringLiteral("Another command is already called \"Pretty JSON\".")},
        {QStringLiteral("Elsewhere"), QStringLiteral("cat"), false, missingFolder,
         QStringLiteral("The working folder %1 does not exist.").arg(missingFolder)},
    };
    for (const Case& c : cases) {
        auto entering = editor();
        entering->setName(c.name);
        entering->setCommandLine(c.line);
        entering->setRunInShell(c.shell);
        entering->setWorkingFolder(c.folder);
        // The problem exists already, but it stays hidden until save() is tried, so a user is not
        // scolded while still typing.
        EXPECT_FALSE(entering->shownProblem()) << "nothing is shown before a save attempt";
        EXPECT_FALSE(entering->save()) << c.name.toStdString();
        EXPECT_EQ(entering->shownProblem(), c.problem) << c.name.toStdString();
        EXPECT_EQ(entering->problem(), c.problem);
        // The description is at fault in none of the cases. Changing it still clears the message,
        // so any edit counts and not just one to the faulty field.
        entering->setDescription(QStringLiteral("changed"));
        EXPECT_FALSE(entering->shownProblem()) << "a change clears it";
    }
    EXPECT_EQ(m_state->userCommands().value().size(), 1) << "nothing refused was stored";
}

TEST_F(UserCommandEditorControllerTest, AddingParsesTheLineAndEditingKeepsTheId) {
    auto adding = editor();
    EXPECT_FALSE(adding->isEditing());
    EXPECT_FALSE(adding->canSave());
    adding->setName(QStringLiteral("  Items "));
    EXPECT_FALSE(adding->canSave()) << "the command is still blank";
    adding->setCommandLine(QStringLiteral("jq -r '.items[] | .name'"));
    adding->setDescription(QStringLiteral(" Names of the items "));
    // Stored as the full home path, so the saved command does not depend on the tilde being
    // expanded later.
    adding->setWorkingFolder(QStringLiteral("~"));
    adding->setTimeoutSeconds(42);
    ASSERT_TRUE(adding->canSave());
    ASSERT_TRUE(adding->save());
    ASSERT_EQ(m_state->userCommands().value().size(), 1);
    const UserCommand added = m_state->userCommands().value().first();
    // What the controller reports as saved must equal the stored entry in full, including the id
    // that was assigned on the way.
    EXPECT_EQ(added, *adding->savedCommand());
    EXPECT_EQ(added.id, QStringLiteral("command.items"));
    EXPECT_EQ(added.name, QStringLiteral("Items"));
    EXPECT_EQ(added.description, QStringLiteral("Names of the items"));
    EXPECT_EQ(added.program, QStringLiteral("jq"));
    EXPECT_EQ(added.arguments, (QStringList{QStringLiteral("-r"), QStringLiteral(".items[] | .name")}));
    EXPECT_EQ(added.workingDirectory, QDir::homePath());
    EXPECT_EQ(added.timeoutSeconds, 42);

    auto editing = editor(added);
    EXPECT_TRUE(editing->isEditing());
    EXPECT_EQ(editing->name(), QStringLiteral("Items"));
    // The line is rebuilt from the program and its arguments. Only the argument with spaces needs
    // quotes, and parsing the result gives the same two arguments again.
    EXPECT_EQ(editing->commandLine(), QStringLiteral("jq -r '.items[] | .name'"));
    EXPECT_EQ(editing->workingFolder(), QDir::homePath());
    EXPECT_EQ(editing->timeoutSeconds(), 42);
    editing->setName(QStringLiteral("Item names"));
    // An empty field is saved as no folder at all, not as an empty path.
    editing->setWorkingFolder(QString());
    ASSERT_TRUE(editing->save());
    ASSERT_EQ(m_state->userCommands().value().size(), 1);
    const UserCommand updated = m_state->userCommands().value().first();
    // The id stays "command.items" although the name changes, so it is not derived again when an
    // existing command is saved.
    EXPECT_EQ(updated.id, added.id);
    EXPECT_EQ(updated.name, QStringLiteral("Item names"));
    EXPECT_FALSE(updated.workingDirectory);
}

TEST_F(UserCommandEditorControllerTest, ATryRunsTheCommandAsEnteredUnderItsOwnId) {
    const UserCommand existing = saved(QStringLiteral("Upper"), QStringLiteral("cat"));
    auto adding = editor();
    // The name is taken, which would stop a save but does not stop a try. The run gets an id of
    // its own, with "_2" added.
    adding->setName(QStringLiteral("Upper"));
    adding->setCommandLine(QStringLiteral("tr a-z A-Z"));
    // The sample text reaches tr on standard input; the arguments hold just the two character
    // ranges.
    adding->startTry(QStringLiteral("Hello, world"));
    ASSERT_TRUE(waitUntilEnded(*adding));
    EXPECT_EQ(adding->tryState(), TryState::finished) << adding->tryFailure().toStdString();
    EXPECT_EQ(adding->tryOutput(), QStringLiteral("HELLO, WORLD"));
    ASSERT_EQ(m_tried.size(), 1);
    EXPECT_EQ(m_tried.first().id, QStringLiteral("command.upper_2")) << "not the id of the command already saved";
    EXPECT_TRUE(m_state->userCommands().value().size() == 1) << "a try saves nothing";

    auto editing = editor(existing);
    // Here sh is an ordinary program with its own -c argument, as the shell switch is off. It
    // fails on purpose, so that both the exit status and the text on standard error can be found
    // in the message.
    editing->setCommandLine(QStringLiteral("sh -c 'echo oops >&2; exit 3'"));
    editing->startTry(QStringLiteral("x"));
    ASSERT_TRUE(waitUntilEnded(*editing));
    EXPECT_EQ(editing->tryState(), TryState::failed);
    EXPECT_TRUE(editing->tryFailure().contains(QStringLiteral("failed with exit status 3")))
        << editing->tryFailure().toStdString();
    EXPECT_TRUE(editing->tryFailure().contains(QStringLiteral("oops")));
    // A try of an existing command runs under its saved id, even though its line was changed and
    // not saved.
    EXPECT_EQ(m_tried.last().id, existing.id);

    // Nothing to run, or an open quote, fails at once without starting anything.
    const qsizetype started = m_tried.size();
    editing->setCommandLine(QStringLiteral("echo 'oops"));
    editing->startTry(QStringLiteral("x"));
    // Checked without waiting: these failures are known from the line alone, so the state is set
    // before startTry returns.
    EXPECT_EQ(editing->tryState(), TryState::failed);
    EXPECT_EQ(editing->tryFailure(), QStringLiteral("A quote is not closed."));
    editing->setCommandLine(QStringLiteral("''"));
    editing->startTry(QStringLiteral("x"));
    EXPECT_EQ(editing->tryFailure(), QStringLiteral("Give the program to run."));
    EXPECT_EQ(m_tried.size(), started);
}

TEST_F(UserCommandEditorControllerTest, StopAndANewTryAndClosingEndTheRunningProgram) {
    const QString pidFile = m_dir.filePath(QStringLiteral("pid"));
    // Starts a program that would run for 30 seconds. The old pid file goes first, or the next
    // wait could pick up the id of an earlier run. The shell writes its own id and then, through
    // exec, becomes sleep, so that id belongs to the very process that has to end.
    const auto sleeper = [&] {
        QFile::remove(pidFile);
        auto entering = editor();
        entering->setName(QStringLiteral("Sleeper"));
        entering->setRunInShell(true);
        entering->setCommandLine(QStringLiteral("echo started; echo $$ > '%1'; exec sleep 30").arg(pidFile));
        // Longer than the sleep itself, so the time-out cannot be what ends the program.
        entering->setTimeoutSeconds(60);
        entering->startTry(QStringLiteral("x"));
        return entering;
    };

    auto stopped = sleeper();
    EXPECT_TRUE(stopped->isTrying());
    const qint64 first = process_probe::waitForPidFile(pidFile);
    ASSERT_GT(first, 0);
    // The pid file can appear before the printed text has reached the controller, so stopping
    // right away might find the output still empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stopped->tryOutput().isEmpty(); }, 10000));
    stopped->stopTry();
    // Read at once: stopTry() changes the state itself and does not wait for the process to be
    // gone.
    EXPECT_EQ(stopped->tryState(), TryState::stopped);
    EXPECT_EQ(stopped->tryOutput(), QStringLiteral("started\n")) << "what came before stays";
    EXPECT_TRUE(process_probe::waitUntilGone({first}));

    auto replaced = sleeper();
    const qint64 second = process_probe::waitForPidFile(pidFile);
    ASSERT_GT(second, 0);
    // The fields are edited while the first program is still running, and startTry is called with
    // no stopTry before it. The new try must end the old program by itself.
    replaced->setCommandLine(QStringLiteral("printf done"));
    replaced->setRunInShell(false);
    replaced->startTry(QStringLiteral("x"));
    EXPECT_TRUE(process_probe::waitUntilGone({second}));
    ASSERT_TRUE(waitUntilEnded(*replaced));
    // Nothing of the earlier "started" is left, so the new run begins with an empty output.
    EXPECT_EQ(replaced->tryOutput(), QStringLiteral("done"));

    auto closed = sleeper();
    const qint64 third = process_probe::waitForPidFile(pidFile);
    ASSERT_GT(third, 0);
    // Destroying the controller is the only signal here; the program must not live on after its
    // editor.
    closed.reset();
    EXPECT_TRUE(process_probe::waitUntilGone({third}));
}

} // namespace
