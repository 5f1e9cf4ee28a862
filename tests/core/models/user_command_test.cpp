/*
 * Covers user-defined commands from entry to storage. Commands are written as JSON text and read
 * back, ids are made from names, and userCommandProblem() judges an entered command after
 * normalizedUserCommand() has run on it. The two routes differ in strictness: stored text is
 * repaired or dropped entry by entry without an error, whereas entered values are refused with a
 * message.
 */
#include "core/models/user_command.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

UserCommand command(const QString& name, const QString& program, QStringList arguments = {}) {
    UserCommand c;
    c.name = name;
    c.program = program;
    c.arguments = std::move(arguments);
    return c;
}

} // namespace

TEST(UserCommand, StoredTextRoundTripsEveryField) {
    UserCommand c = command(QStringLiteral("Pretty JSON"), QStringLiteral("jq"), {QStringLiteral(".items[] | .name")});
    c.id = QStringLiteral("command.pretty_json");
    c.description = QStringLiteral("Indents JSON");
    c.workingDirectory = QStringLiteral("/tmp");
    c.timeoutSeconds = 90;
    // With runInShell the whole script goes in program, pipes included.
    UserCommand shell = command(QStringLiteral("Count"), QStringLiteral("sort | uniq -c"));
    shell.id = QStringLiteral("command.count");
    shell.runInShell = true;

    const QList<UserCommand> read = userCommandsFromStoredText(userCommandsToStoredText({c, shell}));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0], c);
    EXPECT_EQ(read[1], shell);
    // The argument has spaces and a pipe character, so it is quoted to stay one word; the shell
    // script below is shown as it is, since its pipe is meant to work.
    EXPECT_EQ(read[0].commandLine(), QStringLiteral("jq '.items[] | .name'"));
    EXPECT_EQ(read[1].commandLine(), QStringLiteral("sort | uniq -c"));
    EXPECT_EQ(read[1].effectiveWorkingDirectory(), QDir::homePath());
}

TEST(UserCommand, HandEditedDataIsReadTolerantly) {
    const QString stored = QStringLiteral(R"([
        {"id": "command.ok", "name": "Ok", "program": "cat", "timeoutSeconds": 100000},
        {"id": "command.noprogram", "name": "No program"},
        {"id": "command.badargs", "name": "Bad", "program": "x", "arguments": [1, 2]},
        {"id": "case.upper", "name": "Shout", "program": "tr", "arguments": ["a-z", "A-Z"], "timeoutSeconds": 0},
        {"id": "command.ok", "name": "Twice", "program": "cat", "shell": true, "arguments": ["dropped"]},
        {"id": "command.x; rm", "name": "Odd id", "program": "cat", "workingDirectory": "~/work"},
        "not an object"
    ])");
    // The second argument lists ids already taken. Of the seven entries, the one without a
    // program, the one with numbers as arguments and the bare string are dropped, so read[1] to
    // read[3] are the fourth, fifth and sixth.
    const QList<UserCommand> read = userCommandsFromStoredText(stored, {QStringLiteral("case.upper")});
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[0].id, QStringLiteral("command.ok"));
    EXPECT_EQ(read[0].timeoutSeconds, UserCommand::kMaxTimeoutSeconds);
    // Ids that are not command ids, or are taken, are minted from the name.
    EXPECT_EQ(read[1].id, QStringLiteral("command.shout"));
    EXPECT_EQ(read[1].timeoutSeconds, 1);
    EXPECT_EQ(read[2].id, QStringLiteral("command.twice"));
    // A shell command takes no arguments, so the stored list is dropped but the command kept.
    EXPECT_TRUE(read[2].arguments.isEmpty());
    EXPECT_EQ(read[3].id, QStringLiteral("command.odd_id"));
    EXPECT_EQ(read[3].workingDirectory, QDir::homePath() + QStringLiteral("/work"));
    // The same text always gives the same ids.
    EXPECT_EQ(userCommandsFromStoredText(stored, {QStringLiteral("case.upper")}), read);
    // An object instead of a list, or broken JSON, gives no commands rather than an error.
    EXPECT_TRUE(userCommandsFromStoredText(QStringLiteral("{}")).isEmpty());
    EXPECT_TRUE(userCommandsFromStoredText(QStringLiteral("[not json")).isEmpty());
}

TEST(UserCommand, IdsAreSlugsOfTheName) {
    EXPECT_EQ(mintUserCommandId(QStringLiteral("Pretty JSON"), {}), QStringLiteral("command.pretty_json"));
    // A run of other characters becomes one underscore, and none is left at the ends.
    EXPECT_EQ(mintUserCommandId(QStringLiteral("  --Sort & Count!  "), {}), QStringLiteral("command.sort_count"));
    // Nothing in this name can be used in an id, so the word command stands in for the slug.
    EXPECT_EQ(mintUserCommandId(QStringLiteral("日本語"), {}), QStringLiteral("command.command"));
    // Numbering starts at _2 and goes up to the first free id.
    EXPECT_EQ(mintUserCommandId(QStringLiteral("a"), {QStringLiteral("command.a"), QStringLiteral("command.a_2")}),
              QStringLiteral("command.a_3"));
    // The limit of 40 applies to the slug without the prefix, so the id has 8 + 40 = 48
    // characters.
    EXPECT_EQ(mintUserCommandId(QString(200, u'x'), {}).size(), QStringLiteral("command.").size() + 40);
}

TEST(UserCommand, ProblemsAreSaidInTheUsersWords) {
    QTemporaryDir dir;
    const UserCommand existing = [] {
        UserCommand c = command(QStringLiteral("Upper"), QStringLiteral("tr"));
        c.id = QStringLiteral("command.upper");
        return c;
    }();
    struct Case {
        UserCommand entered;
        std::optional<QString> problem;
    };
    UserCommand shellWithoutScript = command(QStringLiteral("S"), QStringLiteral("  "));
    shellWithoutScript.runInShell = true;
    UserCommand slow = command(QStringLiteral("Slow"), QStringLiteral("sleep"));
    // One over the limit. Normalizing must leave it alone, or the message could not appear;
    // reading stored text clamps instead.
    slow.timeoutSeconds = 601;
    UserCommand nowhere = command(QStringLiteral("Nowhere"), QStringLiteral("cat"));
    nowhere.workingDirectory = dir.filePath(QStringLiteral("missing"));
    UserCommand here = command(QStringLiteral("Here"), QStringLiteral("cat"));
    here.workingDirectory = dir.path();
    // Identical to the existing command, id included, so its own name must not be reported as a
    // clash.
    UserCommand sameAsItself = existing;
    // Names clash regardless of case, as "upper" does with "Upper", and 81 characters is one over
    // the limit.
    const Case cases[] = {
        {command(QStringLiteral("   "), QStringLiteral("cat")), QStringLiteral("Give the command a name.")},
        {command(QString(81, u'n'), QStringLiteral("cat")), QStringLiteral("The name is longer than 80 characters.")},
        {command(QStringLiteral("upper"), QStringLiteral("cat")),
         QStringLiteral("Another command is already called \"Upper\".")},
        {command(QStringLiteral("P"), QStringLiteral("")), QStringLiteral("Give the program to run.")},
        {shellWithoutScript, QStringLiteral("Give the shell command to run.")},
        {slow, QStringLiteral("The time-out must be between 1 and 600 seconds.")},
        {nowhere, QStringLiteral("The working folder %1 does not exist.").arg(*nowhere.workingDirectory)},
        {here, std::nullopt},
        {sameAsItself, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userCommandProblem(normalizedUserCommand(c.entered), {existing}), c.problem)
            << c.entered.name.toStdString();
    }
}
