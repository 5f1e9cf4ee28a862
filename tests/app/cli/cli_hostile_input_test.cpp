// Hostile input through the real executable: every case must end on its own,
// with the exit code and the message a script can rely on, and never report
// a failure as success.
#include <QElapsedTimer>
#include <QFile>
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

namespace {

// Bytes of mixed text: ASCII, two-, three- and four-byte characters, CR LF.
QByteArray mixedText(qsizetype size) {
    const QByteArray pieces[] = {"word ",   "caf\xC3\xA9 ", "\xE6\x97\xA5\xE6\x9C\xAC ", "\xF0\x9F\x98\x80", "\r\n",
                                 "<&>\"' ", "\t 12. "};
    QByteArray text;
    text.reserve(size + 16);
    for (int i = 0; text.size() < size; ++i)
        text += pieces[(i * 5) % 7];
    return text;
}

} // namespace

TEST(CliHostileInput, StreamedTransformsGiveTheSameBytesAndExitCodes) {
    // A few megabytes: many blocks, characters cut at block borders.
    const QByteArray text = mixedText(3 << 20);
    const CliRun encoded = runCli({"transform", "encoding.base64_encode"}, text);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
    EXPECT_EQ(encoded.out, text.toBase64());
    const CliRun decoded = runCli({"transform", "encoding.base64_decode"}, encoded.out + "\n");
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
    EXPECT_TRUE(decoded.out == text) << "Base64 round trip differs";
    const CliRun urlEncoded = runCli({"transform", "encoding.url_encode"}, text);
    EXPECT_EQ(urlEncoded.out, text.toPercentEncoding("!~*'()"));
    const CliRun upper = runCli({"transform", "case.upper"}, text);
    EXPECT_TRUE(upper.out == QString::fromUtf8(text).toUpper().toUtf8()) << "upper-casing differs";
    const CliRun counted = runCli({"transform", "dev.count"}, text);
    EXPECT_TRUE(counted.out.startsWith("Characters: ")) << counted.out.toStdString();
    EXPECT_TRUE(counted.out.endsWith("\nLines: " + QByteArray::number(text.count('\n') + 1)));

    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        int exitCode;
        QByteArray errContains;
    };
    const Case cases[] = {
        // A fault found after the first blocks still fails the run.
        {"invalid UTF-8 at the end",
         {"transform", "encoding.url_encode"},
         text + "\xC3",
         1,
         "Input is not valid UTF-8"},
        {"invalid UTF-8 in the middle",
         {"transform", "format.trim"},
         text + "\xFF" + text,
         1,
         "Input is not valid UTF-8"},
        // Decoders write nothing when the fault comes late.
        {"bad Base64 at the end",
         {"transform", "encoding.base64_decode"},
         encoded.out + "!",
         1,
         "[Error: invalid Base64 input]"},
        {"wrapped Base64",
         {"transform", "encoding.base64_decode"},
         encoded.out.left(76) + "\n" + encoded.out.mid(76),
         1,
         "[Error: invalid Base64 input]"},
        {"bad URL escape at the end",
         {"transform", "encoding.url_decode"},
         urlEncoded.out + "%4",
         1,
         "[Error: invalid URL-encoded input]"},
        {"--arg to a streamed transform",
         {"transform", "encoding.base64_encode", "--arg", "x"},
         "hi",
         2,
         "encoding.base64_encode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runCli(c.args, c.input);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.errContains)) << run.err.left(300).toStdString();
        if (c.exitCode == 2 || QByteArray(c.name).startsWith("bad") || QByteArray(c.name).startsWith("wrapped"))
            EXPECT_TRUE(run.out.isEmpty()) << run.out.size() << " bytes written";
    }
}

#if defined(__SANITIZE_ADDRESS__)
namespace {

// Runs the executable with standard input from `inputFile` while no single
// allocation may pass `capMiB`: the sanitizer's allocator then answers null
// instead of memory, which Qt turns into std::bad_alloc. Outputs and inputs
// past what a process can hold are shaped this way in moments.
CliRun runUnderAllocationCap(const QStringList& args, const QString& inputFile, int capMiB) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!options.isEmpty())
        options += u':';
    options += QStringLiteral("allocator_may_return_null=1:max_allocation_size_mb=%1").arg(capMiB);
    env.insert(QStringLiteral("ASAN_OPTIONS"), options);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardInputFile(inputFile);
    process.start(QStringLiteral(TANDRY_CLI_PATH), args);
    EXPECT_TRUE(process.waitForStarted(10000));
    CliRun run;
    QByteArray out;
    // Read as it comes: a large result must not fill the pipe and stall the run.
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < kBoundMs) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    run.finished = process.state() == QProcess::NotRunning || process.waitForFinished(1000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = out + process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& content) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
}

} // namespace

TEST(CliHostileInput, LimitsAreCheckedBeforeTheOutputIsBuilt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 64 Mi empty lines would take 704 Mi characters of line numbers, past
    // the 512 Mi ceiling: refused from the count of lines, nothing built.
    const CliRun numbers = runUnderAllocationCap({"transform", "format.add_line_numbers"},
                                                 writeFile(dir, "lines", QByteArray(64 << 20, '\n')), 200);
    ASSERT_TRUE(numbers.finished);
    EXPECT_EQ(numbers.exitCode, 1) << numbers.err.left(300).toStdString();
    EXPECT_TRUE(numbers.err.contains("[Error: output too large]")) << numbers.err.left(300).toStdString();
    EXPECT_TRUE(numbers.out.isEmpty());

    // A 30,000-column table whose JSON is about 9 times its CSV (within the
    // limit): measured first, then built once at its size, so no allocation
    // comes near the doubled buffers of a growing result.
    QByteArray csv;
    for (int column = 0; column < 30000; ++column)
        csv += (column > 0 ? ",c" : "c") + QByteArray::number(column);
    const QByteArray row = "\n" + QByteArray("1,").repeated(29999) + "1";
    csv += row.repeated(40);
    const CliRun table = runUnderAllocationCap({"transform", "dev.csv_to_json"}, writeFile(dir, "wide.csv", csv), 64);
    ASSERT_TRUE(table.finished);
    EXPECT_EQ(table.exitCode, 0) << table.err.left(300).toStdString();
    EXPECT_TRUE(table.out.startsWith("[\n  {\n    \"c0\": \"1\",")) << table.out.left(100).toStdString();
    EXPECT_TRUE(table.out.endsWith("\"c29999\": \"1\"\n  }\n]"));
    EXPECT_EQ(table.out.count("\"c29999\""), 40);
}

TEST(CliHostileInput, InputLargerThanTheProcessCanHoldIsAFailureNotAnAbort) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = writeFile(dir, "big", QByteArray(24 << 20, 'a'));
    for (const char* id : {"case.title", "format.sort_lines", "dev.json_format"}) {
        SCOPED_TRACE(id);
        const CliRun run = runUnderAllocationCap({"transform", id}, big, 32);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << run.err.left(300).toStdString();
        EXPECT_TRUE(run.err.endsWith("Input too large\n")) << run.err.left(300).toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}
#endif
