// Hostile input through the real executable: every case must end on its own,
// with the exit code and the message a script can rely on, and never report
// a failure as success.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Far above what any case needs; only a hang or a runaway reaches it.
constexpr int kBoundMs = 60000;

struct CliRun {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList& args, const QByteArray& input) {
    QProcess process;
    process.start(QStringLiteral(TANDRY_CLI_PATH), args);
    EXPECT_TRUE(process.waitForStarted(10000));
    process.write(input);
    process.closeWriteChannel();
    CliRun run;
    run.finished = process.waitForFinished(kBoundMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs the executable through the shell, for redirections a QProcess cannot
// express (a closed descriptor, a directory as input, a full device).
CliRun runShell(const QString& script) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(TANDRY_CLI_PATH)});
    EXPECT_TRUE(process.waitForStarted(10000));
    process.closeWriteChannel();
    CliRun run;
    run.finished = process.waitForFinished(kBoundMs);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray repeated(const QByteArray& piece, int times) {
    return piece.repeated(times);
}

QByteArray distinctKeyObjects(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i)
        json += (i > 0 ? ",{\"k" : "{\"k") + QByteArray::number(i) + "\":1}";
    return json + "]";
}

QByteArray wideCsv(int columns, int rows) {
    QByteArray csv;
    for (int i = 0; i < columns; ++i)
        csv += (i > 0 ? ",c" : "c") + QByteArray::number(i);
    csv += '\n';
    return csv + repeated("x\n", rows);
}

struct Case {
    const char* name;
    QStringList args;
    QByteArray input;
    int exitCode;
    QByteArray out;         // exact standard output (checked when errContains is empty or on success)
    QByteArray errContains; // part of standard error; empty: standard error must be empty
};

} // namespace

TEST(CliHostileInput, TableOfShapes) {
    const QByteArray deep10k = repeated("[", 10000) + repeated("]", 10000);
    const Case cases[] = {
        // Nesting: over the limit fails at once, even when nothing is closed.
        {"unclosed brackets",
         {"transform", "dev.json_format"},
         repeated("[", 100000),
         1,
         {},
         "[Error: JSON nested deeper than 10000 levels]"},
        {"unclosed objects",
         {"transform", "dev.json_minify"},
         repeated("{\"a\":", 20000),
         1,
         {},
         "[Error: JSON nested deeper than 10000 levels]"},
        {"deep array to CSV",
         {"transform", "dev.json_to_csv"},
         repeated("[", 10001) + repeated("]", 10001),
         1,
         {},
         "[Error: JSON nested deeper than 10000 levels]"},
        {"deep string unescape",
         {"transform", "encoding.json_unescape"},
         "\"" + repeated("[", 20000) + "\"",
         0,
         repeated("[", 20000),
         {}},
        // At the limit: compact output is fine, indented output would be
        // about 100 million characters and is refused instead.
        {"limit depth minified", {"transform", "dev.json_minify"}, deep10k, 0, deep10k, {}},
        {"limit depth formatted", {"transform", "dev.json_format"}, deep10k, 1, {}, "[Error: output too large]"},
        // Tables that multiply: rows times columns.
        {"many distinct keys",
         {"transform", "dev.json_to_csv"},
         distinctKeyObjects(30000),
         1,
         {},
         "[Error: output too large]"},
        {"wide CSV header", {"transform", "dev.csv_to_json"}, wideCsv(10000, 2000), 1, {}, "[Error: output too large]"},
        // Numbers no 64-bit integer or double holds stay as written.
        {"big numbers",
         {"transform", "dev.json_minify"},
         "[ 18446744073709551616 , 1e-400 , 1e400, 1e2 ]",
         0,
         "[18446744073709551616,1e-400,1e400,100.0]",
         {}},
        // Local failures: exit 1, the text on standard error, nothing on standard output.
        {"invalid JSON", {"transform", "dev.json_format"}, "not json", 1, {}, "[Error: invalid JSON input]"},
        {"not an array",
         {"transform", "dev.json_to_csv"},
         "{\"a\":1}",
         1,
         {},
         "[Error: expected a JSON array of objects]"},
        {"bad Base64", {"transform", "encoding.base64_decode"}, "%%%%", 1, {}, "[Error: invalid Base64 input]"},
        {"bad URL", {"transform", "encoding.url_decode"}, "100%", 1, {}, "[Error: invalid URL-encoded input]"},
        {"bad JSON string", {"transform", "encoding.json_unescape"}, "\"a\"b\"", 1, {}, "[Error: invalid JSON string]"},
        {"bad Unicode escape",
         {"transform", "encoding.unicode_unescape"},
         "\\u{110000}",
         1,
         {},
         "[Error: invalid Unicode escape]"},
        // A result that merely looks like an error is a result.
        {"error-looking text",
         {"transform", "format.trim"},
         "  [Error: invalid JSON input]  ",
         0,
         "[Error: invalid JSON input]",
         {}},
        // Lone surrogates from decoders come out as U+FFFD, not "?".
        {"lone surrogate entity",
         {"transform", "encoding.html_decode"},
         "a&#xD800;b",
         0,
         "a\xEF\xBF\xBD"
         "b",
         {}},
        {"lone surrogate escape", {"transform", "encoding.json_unescape"}, "\\ud800", 0, "\xEF\xBF\xBD", {}},
        {"surrogate pair escape",
         {"transform", "encoding.unicode_unescape"},
         "\\ud83d\\ude00",
         0,
         "\xF0\x9F\x98\x80",
         {}},
        // Arguments: missing where needed, given where not.
        {"translate without --arg", {"transform", "translate.other"}, "hi", 2, {}, "translate.other"},
        {"instruction without --arg", {"transform", "custom.instruction"}, "hi", 2, {}, "custom.instruction"},
        {"blank --arg", {"transform", "translate.other", "--arg", "  "}, "hi", 2, {}, "translate.other"},
        {"--arg where none is taken", {"transform", "case.upper", "--arg", "x"}, "hi", 2, {}, "case.upper"},
        // Big but legitimate: line numbers over many empty lines.
        {"many empty lines",
         {"transform", "format.add_line_numbers"},
         repeated("\n", 9),
         0,
         " 1. \n 2. \n 3. \n 4. \n 5. \n 6. \n 7. \n 8. \n 9. \n10. ",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const CliRun run = runCli(c.args, c.input);
        ASSERT_TRUE(run.finished) << "did not end within " << kBoundMs << " ms";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.left(300).toStdString();
        EXPECT_EQ(run.out, c.out) << run.out.left(200).toStdString();
        if (c.errContains.isEmpty())
            EXPECT_TRUE(run.err.isEmpty()) << run.err.left(300).toStdString();
        else
            EXPECT_TRUE(run.err.contains(c.errContains)) << run.err.left(300).toStdString();
    }
}

TEST(CliHostileInput, ManyLinesAndLargeInputsComplete) {
    // 200,000 empty lines: a million characters of line numbers.
    const CliRun numbered = runCli({"transform", "format.add_line_numbers"}, QByteArray(200000, '\n'));
    ASSERT_TRUE(numbered.finished);
    EXPECT_EQ(numbered.exitCode, 0);
    EXPECT_EQ(numbered.out.count('\n'), 200000);
    EXPECT_TRUE(numbered.out.endsWith("200001. "));
    // Every line-based transform on the same shape.
    for (const char* id : {"format.sort_lines", "format.dedupe_lines", "format.trim", "format.unwrap",
                           "format.remove_blank_lines", "markdown.strip", "case.title", "format.reverse"}) {
        SCOPED_TRACE(id);
        const CliRun run = runCli({"transform", id}, QByteArray(200000, '\n'));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
}

TEST(CliHostileInput, InputAndOutputFailuresAreNeverSuccess) {
    struct IoCase {
        const char* name;
        QString script; // "$0" is the executable
        int exitCode;
        QByteArray errContains;
    };
    const IoCase cases[] = {
        {"standard output on a full device", "printf abc | \"$0\" transform case.upper > /dev/full", 1,
         "Cannot write to standard output"},
        {"list on a full device", "\"$0\" list > /dev/full", 1, "Cannot write to standard output"},
        {"standard output closed", "printf abc | \"$0\" transform case.upper >&-", 1,
         "Cannot write to standard output: it is closed"},
        {"standard input is a directory", "\"$0\" transform case.upper < /", 1, "Cannot read standard input"},
        {"standard input closed", "\"$0\" transform case.upper <&-", 1, "Cannot read standard input: it is closed"},
    };
    for (const IoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runShell(c.script);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.errContains)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(CliHostileInput, UsageErrorsComeBeforeReadingInput) {
    // Standard input stays open and empty: a program that read it first would never end.
    QProcess process;
    process.start(QStringLiteral(TANDRY_CLI_PATH), {QStringLiteral("transform"), QStringLiteral("translate.other")});
    ASSERT_TRUE(process.waitForStarted(10000));
    const bool finished = process.waitForFinished(kBoundMs);
    if (!finished)
        process.kill();
    ASSERT_TRUE(finished);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("translate.other"));
}
