/*
 * Runs real programs (sh, printf, cat, python3 and others) through CommandProcess and checks the
 * output, result or failure it reports, and that the processes it started really end. The fixture
 * gives each test a temporary folder and builds invocations that work in it; run() takes one
 * invocation to its ending and returns the recorded signals as an Outcome. Tests that must act
 * while the program is running, by cancelling or deleting it, create the CommandProcess
 * themselves. Signals are awaited by spinning the event loop with a bound. Scripts that start
 * children write pids into a file in the folder, which waitForPids() polls so the test can then
 * watch those processes go.
 */
#include "transforms/commands/command_process.h"

#include "support/process_probe.h"

#include "platform/child_process_group.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Generous bounds for waits on real programs on a busy machine; nothing
// asserts how long anything took.
constexpr int kRunBoundMs = 60'000;
// A program that ignores TERM is ended only after the grace period, so the bound has to be longer
// than kGrace; the extra 10 s allows for a slow machine. The sum is in milliseconds only as long
// as kGrace itself is counted in milliseconds.
constexpr int kGoneBoundMs = int(CommandProcess::kGrace.count()) + 10'000;

// result and failure are optional so that an empty result, which is a valid ending, differs from
// no result at all. endings counts both kinds of ending together, which lets run() notice a
// program that reports twice.
struct Outcome {
    QStringList outputs;
    std::optional<QString> result;
    std::optional<QString> failure;
    int endings = 0;
};

bool waitUntilGone(const QList<qint64>& pids) {
    return process_probe::waitUntilGone(pids, kGoneBoundMs);
}

// Empty when python3 is not on PATH; the tests that need it then skip instead of failing.
QString python() {
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// GoogleTest creates a new fixture object for each test, so no test sees the files or pids another
// one left behind.
class CommandProcessTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no program is started with an
    // unusable working folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // The working folder is the fixture's own, which is what relative programs such as ./notes.txt
    // are resolved against. Tests that need a shorter timeout or another folder change the
    // returned copy before using it.
    CommandInvocation command(const QString& program, const QStringList& arguments = {}) const {
        CommandInvocation invocation;
        invocation.program = program;
        invocation.arguments = arguments;
        invocation.workingDirectory = m_folder.path();
        invocation.timeout = 60s;
        return invocation;
    }

    // Runs `invocation` on `input` until it finishes or fails. Recording every
    // "whole output so far" keeps a copy per event, so large runs skip it.
    Outcome run(const CommandInvocation& invocation, const QByteArray& input, bool recordOutputs = true) {
        CommandProcess process(invocation);
        Outcome outcome;
        if (recordOutputs)
            QObject::connect(&process, &CommandProcess::output,
                             [&](const QString& wholeOutput) { outcome.outputs << wholeOutput; });
        // Both ending signals raise the same counter, so the wait below ends on whichever comes
        // first.
        QObject::connect(&process, &CommandProcess::finished, [&](const QString& result) {
            outcome.result = result;
            ++outcome.endings;
        });
        QObject::connect(&process, &CommandProcess::failed, [&](const QString& message) {
            outcome.failure = message;
            ++outcome.endings;
        });
        // The signals are connected before this call, so nothing emitted from here on is missed.
        process.start(input);
        // Holds even for a program the system then refuses to execute, because a failed start is
        // reported later from the event loop.
        EXPECT_TRUE(process.isRunning());
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and cannot be used in a function that returns an Outcome. After a time-out the caller
        // gets an Outcome with neither result nor failure.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.endings > 0; }, kRunBoundMs));
        EXPECT_FALSE(process.isRunning());
        EXPECT_EQ(outcome.endings, 1);
        return outcome;
    }

    // The pids a test program wrote into `file`, once it has written them.
    QList<qint64> waitForPids(const QString& file, int count) {
        // Lives outside the polling lambda so that the last list read is still returned when the
        // wait runs out.
        QList<qint64> pids;
        // The callers check the count; a short list says the program never got there.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // Opened afresh on each poll, since the program may not have created the file yet
                // or may still be about to write to it.
                QFile pidFile(file);
                if (!pidFile.open(QIODevice::ReadOnly))
                    return false;
                // Without this, each poll would add the same pids again and the count would
                // overshoot.
                pids.clear();
                for (const QByteArray& word : pidFile.readAll().simplified().split(' ')) {
                    // toLongLong() gives 0 for a word that is not a number, including the single
                    // empty word that splitting an empty file yields. A file that exists but is
                    // still empty therefore counts as no pids, and the polling goes on.
                    if (const qint64 pid = word.toLongLong(); pid > 0)
                        pids << pid;
                }
                return pids.size() == count;
            },
            kRunBoundMs));
        return pids;
    }

    // Deletes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_folder;
};

struct FinishCase {
    const char* label;
    QString program;
    QStringList arguments;
    QByteArray input;
    QString result;
};

// Covers the rule for the last line break: one LF or CR LF is dropped from the result when the
// input did not end with a newline, and kept when it did. With input "word", output "word\n\n"
// becomes "word\n"; with input "line\n", output "line\n" stays whole.
TEST_F(CommandProcessTest, FinishesWithWhatTheProgramWrote) {
    const QString shell = QStringLiteral("sh");
    const QString c = QStringLiteral("-c");
    const FinishCase cases[] = {
        {"streams stdin through tr", "tr", {"a-z", "A-Z"}, "hello", "HELLO"},
        {"sed edits each line", "sed", {"s/a/b/"}, "banana\napple\n", "bbnana\nbpple\n"},
        {"non-ASCII text passes both ways", "cat", {}, "héllo – ✓ 😀", QString::fromUtf8("héllo – ✓ 😀")},
        {"one trailing newline is dropped when the input has none", shell, {c, "cat; printf '\\n'"}, "word", "word"},
        {"a trailing CR LF is dropped as one", shell, {c, "cat; printf '\\r\\n'"}, "word", "word"},
        {"only one trailing newline is dropped", shell, {c, "cat; printf '\\n\\n'"}, "word", "word\n"},
        {"the newline stays when the input ends with one", "cat", {}, "line\n", "line\n"},
        {"empty input counts as not ending with a newline", "echo", {"hi"}, "", "hi"},
        {"a byte-order mark is kept", "printf", {"\\357\\273\\277x"}, "", QChar(0xFEFF) + QStringLiteral("x")},
        {"standard error alone with exit 0 is an empty result", shell, {c, "echo warning >&2"}, "in", ""},
    };
    for (const FinishCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const Outcome outcome = run(command(testCase.program, testCase.arguments), testCase.input);
        // The message is read only when the assertion fails, which is exactly when failure holds a
        // value. Being fatal, it also ends the remaining cases.
        ASSERT_FALSE(outcome.failure) << outcome.failure->toStdString();
        // An optional without a value never equals a string, so a missing result fails here even
        // where the expected text is empty.
        EXPECT_EQ(outcome.result, testCase.result);
        // A program that writes nothing to standard output need not emit output at all, so the
        // signal is checked only for cases with a result. startsWith() is used because the
        // streamed text still has the line break that the result may have lost: "word\n" against
        // "word".
        if (!testCase.result.isEmpty()) {
            ASSERT_FALSE(outcome.outputs.isEmpty());
            EXPECT_TRUE(outcome.outputs.last().startsWith(testCase.result));
        }
    }
}

TEST_F(CommandProcessTest, OutputArrivesWhileTheProgramStillRuns) {
    // cat returns once its input is closed, and the sleep then keeps the program alive. Output
    // seen in that time cannot have been held back until the exit.
    CommandProcess process(command(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat; sleep 60")}));
    QStringList outputs;
    int endings = 0;
    QObject::connect(&process, &CommandProcess::output, [&](const QString& whole) { outputs << whole; });
    QObject::connect(&process, &CommandProcess::finished, [&] { ++endings; });
    QObject::connect(&process, &CommandProcess::failed, [&] { ++endings; });
    process.start("partial answer");
    // Each signal carries the whole output so far, so the last one is compared; the text may
    // arrive in more than one piece.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outputs.isEmpty() && outputs.last() == "partial answer"; }, kRunBoundMs));
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(endings, 0);
    process.cancel();
}

// The euro sign is the three bytes E2 82 AC in UTF-8. The script flushes after E2 and pauses for
// 0.3 s, so the rest normally arrives in a later read and the decoder has to carry the unfinished
// character over.
TEST_F(CommandProcessTest, DecodesACharacterSplitAcrossTwoWrites) {
    if (python().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QString script = QStringLiteral("import sys, time\n"
                                          "out = sys.stdout.buffer\n"
                                          "out.write(b'price: \\xe2'); out.flush()\n"
                                          "time.sleep(0.3)\n"
                                          "out.write(b'\\x82\\xac'); out.flush()\n");
    const Outcome outcome = run(command(python(), {QStringLiteral("-c"), script}), "");
    ASSERT_FALSE(outcome.failure) << outcome.failure->toStdString();
    EXPECT_EQ(outcome.result, QString::fromUtf8("price: €"));
    // Decoding each read on its own would show U+FFFD in an intermediate output even if the final
    // result were right, so every recorded output is checked.
    for (const QString& output : outcome.outputs)
        EXPECT_FALSE(output.contains(QChar::ReplacementCharacter)) << output.toStdString();
}

// The argument holds three ways for a shell to run touch: $(...), a semicolon and backticks.
// printf must give the text back unchanged, and the marker file must not appear.
TEST_F(CommandProcessTest, ArgumentsReachTheProgramLiterally) {
    const QString marker = path(QStringLiteral("created-by-a-shell"));
    // The same %1 stands in all three places; one arg() call replaces each of them with the marker
    // path.
    const QString argument = QStringLiteral("$(touch %1); touch %1 ; `touch %1` | * \"'").arg(marker);
    const Outcome outcome = run(command(QStringLiteral("printf"), {QStringLiteral("%s"), argument}), "");
    EXPECT_EQ(outcome.result, argument);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(CommandProcessTest, RunsInTheWorkingFolder) {
    const Outcome outcome = run(command(QStringLiteral("pwd"), {QStringLiteral("-P")}), "");
    // pwd -P prints the path with symbolic links resolved, so the expected path has to be
    // canonical too; the temporary folder may lie behind a link.
    EXPECT_EQ(outcome.result, QFileInfo(m_folder.path()).canonicalFilePath());
}

TEST_F(CommandProcessTest, ExtraEnvironmentIsAddedToTheUsersOwn) {
    CommandInvocation invocation =
        command(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"$TANDRY_TRANSFORM_ID\" "
                                                                            "\"$TANDRY_TEST_PROFILE\"")});
    // Only the first variable is set here. The second has to come from this process's own
    // environment, which shows that the extra variables are added to the inherited ones and do not
    // replace them.
    invocation.extraEnvironment = {{QStringLiteral("TANDRY_TRANSFORM_ID"), QStringLiteral("user.pretty-json")}};
    const Outcome outcome = run(invocation, "");
    EXPECT_EQ(outcome.result, QStringLiteral("user.pretty-json|") + qEnvironmentVariable("TANDRY_TEST_PROFILE"));
}

TEST_F(CommandProcessTest, ProgramThatDoesNotReadItsInputStillFinishes) {
    // 8 MiB is far more than a pipe holds, so the input cannot all be delivered before the program
    // exits. The write that breaks off must not turn a successful exit into a failure.
    const QByteArray input(8 << 20, 'x');
    struct Case {
        const char* label;
        QString program;
        QStringList arguments;
        QString result;
    };
    const Case cases[] = {
        {"reads nothing", "printf", {"done"}, "done"},
        {"reads a little", "head", {"-c", "10"}, "xxxxxxxxxx"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const Outcome outcome = run(command(testCase.program, testCase.arguments), input);
        ASSERT_FALSE(outcome.failure) << outcome.failure->toStdString();
        EXPECT_EQ(outcome.result, testCase.result);
    }
}

// With an empty displayName the messages name the program as it was given, such as "sh".
// outputLimit stays 0 in the cases that fail for a reason other than the amount of output.
struct FailureCase {
    const char* label;
    QString program;
    QStringList arguments;
    QString message;
    QString displayName = {};
    qsizetype outputLimit = 0;
};

// Standard error is decoded leniently, so the lone byte \351 becomes U+FFFD, while standard output
// must be strict UTF-8. \342\202 is the euro sign without its last byte, and \355\240\200 encodes
// the surrogate U+D800; both are rejected. For the limits, %01001d prints 1001 zeros, one more
// than 1000, and a limit of 4096 is worded as 4 KB.
TEST_F(CommandProcessTest, ReportsWhyTheProgramFailed) {
    const QString shell = QStringLiteral("sh");
    const QString c = QStringLiteral("-c");
    const FailureCase cases[] = {
        {"exit status with the message on stderr",
         shell,
         {c, "echo 'reading: bad thing happened  ' >&2; exit 3"},
         "My tool failed with exit status 3:\nreading: bad thing happened",
         "My tool"},
        {"exit status without stderr", shell, {c, "exit 3"}, "sh failed with exit status 3"},
        {"only the last ten lines of stderr",
         shell,
         {c, "for i in $(seq 1 30); do echo line$i >&2; done; exit 1"},
         "sh failed with exit status 1:\nline21\nline22\nline23\nline24\nline25\nline26\nline27\nline28\nline29\n"
         "line30"},
        {"stderr that is not UTF-8 is shown leniently",
         shell,
         {c, "printf 'caf\\351\\n' >&2; exit 2"},
         QString::fromUtf8("sh failed with exit status 2:\ncaf\xEF\xBF\xBD")},
        {"ended by a signal", shell, {c, "kill -KILL $$"}, "sh was ended by a signal"},
        {"invalid UTF-8", "printf", {"ok \\377"}, "printf wrote output that is not valid UTF-8"},
        {"a character cut off at the end", "printf", {"\\342\\202"}, "printf wrote output that is not valid UTF-8"},
        {"an encoded surrogate", "printf", {"\\355\\240\\200"}, "printf wrote output that is not valid UTF-8"},
        {"more output than a small limit",
         "printf",
         {"%01001d", "0"},
         "printf wrote more output than the limit of 1000 characters",
         {},
         1000},
        {"more output than a limit in KB",
         shell,
         {c, "yes | head -c 5000"},
         "yes wrote more output than the limit of 4 KB",
         "yes",
         4096},
    };
    for (const FailureCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        CommandInvocation invocation = command(testCase.program, testCase.arguments);
        invocation.displayName = testCase.displayName;
        invocation.outputLimit = testCase.outputLimit;
        const Outcome outcome = run(invocation, "");
        // Output written before the failure must not be handed over as a result as well.
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.failure, testCase.message);
    }
}

// The other side of the limit case in ReportsWhyTheProgramFailed: %01000d prints exactly 1000
// zeros, and reaching the limit is not exceeding it.
TEST_F(CommandProcessTest, ExactlyTheLimitIsStillAResult) {
    CommandInvocation invocation = command(QStringLiteral("printf"), {QStringLiteral("%01000d"), QStringLiteral("0")});
    invocation.outputLimit = 1000;
    const Outcome outcome = run(invocation, "");
    EXPECT_EQ(outcome.result, QString(1000, QLatin1Char('0')));
}

// The format 'A%.0s' prints an A for each argument and none of the argument itself, so seq yields
// 5000 of them on one line. As it is a single line, the cut here comes from the length and not
// from the ten-line rule.
TEST_F(CommandProcessTest, LongStandardErrorIsCutToItsEnd) {
    const Outcome outcome =
        run(command(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf 'A%.0s' $(seq 1 5000) >&2; "
                                                                                "printf 'Z\\n' >&2; exit 4")}),
            "");
    ASSERT_TRUE(outcome.failure);
    const QString prefix = QStringLiteral("sh failed with exit status 4:\n");
    ASSERT_TRUE(outcome.failure->startsWith(prefix)) << outcome.failure->toStdString();
    const QString tail = outcome.failure->mid(prefix.size());
    // The 2000 characters include the ellipsis that marks the cut: the ellipsis, 1998 times A, and
    // Z. The final newline is not counted because it is trimmed.
    EXPECT_EQ(tail.size(), 2000);
    EXPECT_TRUE(tail.startsWith(QChar(0x2026)));
    EXPECT_TRUE(tail.endsWith(QStringLiteral("AAAZ")));
}

TEST_F(CommandProcessTest, ReportsWhyTheProgramCouldNotStart) {
    // Has a valid #! line but gets no execute permission, so the missing permission is the only
    // thing that can stop it.
    QFile plain(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\necho hi\n");
    plain.close();
    ASSERT_TRUE(plain.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));

    struct Case {
        const char* label;
        QString program;
        QString workingDirectory;
        QString message;
    };
    const QString missingFolder = path(QStringLiteral("no/such/folder"));
    const Case cases[] = {
        {"a bare name not on PATH",
         "tandry-no-such-program",
         {},
         "Could not start tandry-no-such-program: no such program"},
        {"a path to nothing", "./missing-tool", {}, "Could not start ./missing-tool: no such file"},
        {"an absolute path to nothing", "/nonexistent/tool", {}, "Could not start /nonexistent/tool: no such file"},
        {"a file that is not executable", "./notes.txt", {}, "Could not start ./notes.txt: permission denied"},
        {"a folder", "./folder", {}, "Could not start ./folder: permission denied"},
        {"a missing working folder", "cat", missingFolder,
         QStringLiteral("The working folder %1 does not exist").arg(missingFolder)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        CommandInvocation invocation = command(testCase.program);
        // The other cases keep the fixture's folder, where ./notes.txt and ./folder exist and
        // ./missing-tool does not.
        if (!testCase.workingDirectory.isEmpty())
            invocation.workingDirectory = testCase.workingDirectory;
        // Created here and not through run(), because the test has to look between start() and the
        // first turn of the event loop.
        CommandProcess process(invocation);
        QStringList failures;
        QObject::connect(&process, &CommandProcess::failed, [&](const QString& message) { failures << message; });
        process.start("text");
        EXPECT_TRUE(failures.isEmpty()) << "reported from the event loop, not inside start()";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, kRunBoundMs));
        // Comparing the whole list also checks that the failure had been reported just once by
        // then.
        EXPECT_EQ(failures, QStringList{testCase.message});
        EXPECT_FALSE(process.isRunning());
    }
}

TEST_F(CommandProcessTest, ReportsWhenTheSystemRefusesToRunTheFile) {
    // Executable, but neither a binary nor a script with a #! line: exec fails
    // once the checks before starting have passed.
    QFile script(path(QStringLiteral("no-interpreter")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("echo this needs a shell\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const Outcome outcome = run(command(QStringLiteral("./no-interpreter")), "text");
    ASSERT_TRUE(outcome.failure);
    EXPECT_TRUE(outcome.failure->startsWith(QStringLiteral("Could not start ./no-interpreter: ")))
        << outcome.failure->toStdString();
    // The reason after the prefix is not pinned to a wording; it only has to be there.
    EXPECT_GT(outcome.failure->size(), QStringLiteral("Could not start ./no-interpreter: ").size());
}

// The sleep is started by the script, not by CommandProcess, so its end shows that the time-out
// reaches the children too. Both processes would otherwise sleep for 60 s.
TEST_F(CommandProcessTest, TimeOutEndsTheProgramAndItsChildren) {
    if (python().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QString pidFile = path(QStringLiteral("pids"));
    const QString script = QStringLiteral("import os, subprocess, sys, time\n"
                                          "child = subprocess.Popen(['sleep', '60'])\n"
                                          "with open(sys.argv[1], 'w') as f:\n"
                                          "    f.write(f'{os.getpid()} {child.pid}')\n"
                                          "time.sleep(60)\n");
    CommandInvocation invocation = command(python(), {QStringLiteral("-c"), script, pidFile});
    // Long enough for the interpreter to start, launch the child and write both pids before it is
    // stopped.
    invocation.timeout = 3s;
    invocation.displayName = QStringLiteral("slow.py");
    const Outcome outcome = run(invocation, "");
    EXPECT_EQ(outcome.failure, QStringLiteral("slow.py did not finish within 3 s and was stopped"));
    // The file outlives the program because it lies in the fixture's folder, so it can be read
    // after the run.
    const QList<qint64> pids = waitForPids(pidFile, 2);
    ASSERT_EQ(pids.size(), 2) << "the script did not get to write its pids in time";
    EXPECT_TRUE(waitUntilGone(pids));
}

TEST_F(CommandProcessTest, TimeOutMessageNamesTheLimit) {
    CommandInvocation invocation = command(QStringLiteral("sleep"), {QStringLiteral("60")});
    invocation.timeout = 500ms;
    const Outcome outcome = run(invocation, "");
    EXPECT_EQ(outcome.failure, QStringLiteral("sleep did not finish within 0.5 s and was stopped"));
}

// Minutes are used only when the duration divides evenly: 120 s is "2 min" but 90 s stays "90 s".
// Fractions of a second are kept, so 1500 ms is "1.5 s". The function is static, so no fixture is
// needed.
TEST(CommandProcessDurationText, ShowsWholeMinutesElseSeconds) {
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {10s, "10 s"}, {90s, "90 s"}, {120s, "2 min"}, {60s, "1 min"}, {1500ms, "1.5 s"}, {250ms, "0.25 s"},
    };
    for (const auto& [duration, text] : cases)
        EXPECT_EQ(CommandProcess::durationText(duration), QString::fromLatin1(text));
}

// After sh -c, the first argument following the script becomes $0 and the next one $1, hence the
// extra "sh" before the pid file. The later scripts with a pid file use the same layout.
TEST_F(CommandProcessTest, EndlessOutputStopsAtTheLimitAndTheGroupEnds) {
    const QString pidFile = path(QStringLiteral("pid"));
    // 100 MB, far past the default limit for a small input (16 Mi characters).
    const Outcome outcome = run(command(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                               QStringLiteral("echo $$ > \"$1\"; "
                                                                              "yes | head -c 104857600"),
                                                               QStringLiteral("sh"), pidFile}),
                                "small input", false);
    // The limit of 16 Mi characters is worded as 16 MB.
    EXPECT_EQ(outcome.failure, QStringLiteral("sh wrote more output than the limit of 16 MB"));
    const QList<qint64> pids = waitForPids(pidFile, 1);
    ASSERT_EQ(pids.size(), 1);
    // $$ is the shell's own pid, used here as the group's id, which relies on the program leading
    // its own group. Asking about the group also covers yes and head, whose pids were not written
    // down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !child_process_group::isGroupAlive(pids[0], nullptr); }, kGoneBoundMs));
}

// The background sleep inherits the shell's standard output and keeps the pipe open after the
// shell has exited. The result must still arrive, and the sleep must be ended although the program
// itself succeeded.
TEST_F(CommandProcessTest, BackgroundChildrenEndWithTheProgram) {
    const QString pidFile = path(QStringLiteral("pid"));
    const Outcome outcome = run(command(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                               QStringLiteral("sleep 60 & echo $! > \"$1\"; "
                                                                              "printf done"),
                                                               QStringLiteral("sh"), pidFile}),
                                "");
    EXPECT_EQ(outcome.result, QStringLiteral("done"));
    const QList<qint64> pids = waitForPids(pidFile, 1);
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(waitUntilGone(pids));
}

// The pids are written before "started" is printed, so the first output means the file is
// complete. The final wait keeps the shell alive until it is cancelled.
TEST_F(CommandProcessTest, CancelEndsTheGroupAndEmitsNothing) {
    const QString pidFile = path(QStringLiteral("pids"));
    CommandProcess process(command(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                          QStringLiteral("sleep 60 & echo \"$$ $!\" > \"$1\"; "
                                                                         "echo started; wait"),
                                                          QStringLiteral("sh"), pidFile}));
    int outputs = 0;
    int endings = 0;
    QObject::connect(&process, &CommandProcess::output, [&] { ++outputs; });
    QObject::connect(&process, &CommandProcess::finished, [&] { ++endings; });
    QObject::connect(&process, &CommandProcess::failed, [&] { ++endings; });
    process.start("");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputs > 0; }, kRunBoundMs));
    const QList<qint64> pids = waitForPids(pidFile, 2);
    ASSERT_EQ(pids.size(), 2);

    process.cancel();
    // cancel() leaves the running state at once, while the processes themselves may take until the
    // end of the grace period to go.
    EXPECT_FALSE(process.isRunning());
    EXPECT_TRUE(waitUntilGone(pids));
    // Checked after the processes are gone, so an ending emitted while they were being stopped
    // would be counted. The single output is the "started" line from before the cancel.
    EXPECT_EQ(endings, 0);
    EXPECT_EQ(outputs, 1);
}

// An ignored signal stays ignored in child processes, so the trap protects the sleep as well as
// the shell. The KILL that ends them has to happen although the object that asked for it no longer
// exists.
TEST_F(CommandProcessTest, DeletingRightAfterCancelStillKillsAProgramThatIgnoresTerm) {
    const QString pidFile = path(QStringLiteral("pids"));
    auto process = std::make_unique<CommandProcess>(
        command(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("trap '' TERM; sleep 60 & echo \"$$ $!\" > \"$1\"; "
                                                      "echo started; wait"),
                                       QStringLiteral("sh"), pidFile}));
    bool started = false;
    QObject::connect(process.get(), &CommandProcess::output, [&] { started = true; });
    process->start("");
    ASSERT_TRUE(QTest::qWaitFor([&] { return started; }, kRunBoundMs));
    const QList<qint64> pids = waitForPids(pidFile, 2);
    ASSERT_EQ(pids.size(), 2);

    process->cancel();
    // Deleted while the grace period is still running. The check that follows expects both
    // processes alive, so the destructor must neither wait for the grace to pass nor cut it short.
    process.reset();
    // TERM is ignored, so only the KILL after the grace ends them.
    for (const qint64 pid : pids)
        EXPECT_FALSE(process_probe::isGone(pid)) << pid;
    EXPECT_TRUE(waitUntilGone(pids));
}

// Unlike the test above, nothing was cancelled first, so no grace period applies. Since TERM is
// ignored, an immediate end can only come from KILL.
TEST_F(CommandProcessTest, DeletingARunningProcessKillsItsGroupAtOnce) {
    const QString pidFile = path(QStringLiteral("pids"));
    auto process = std::make_unique<CommandProcess>(
        command(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("trap '' TERM; sleep 60 & echo \"$$ $!\" > \"$1\"; "
                                                      "echo started; wait"),
                                       QStringLiteral("sh"), pidFile}));
    bool started = false;
    QObject::connect(process.get(), &CommandProcess::output, [&] { started = true; });
    process->start("");
    ASSERT_TRUE(QTest::qWaitFor([&] { return started; }, kRunBoundMs));
    const QList<qint64> pids = waitForPids(pidFile, 2);
    ASSERT_EQ(pids.size(), 2);

    process.reset();
    // The destructor waited for the program itself; its background child was
    // sent KILL as well and ends without any event loop turning here.
    EXPECT_TRUE(process_probe::isGone(pids[0]));
    // pids[1] is the background sleep, the child of the shell and not of this process, so its end
    // is waited for and not expected at once.
    EXPECT_TRUE(waitUntilGone(pids));
}

} // namespace
