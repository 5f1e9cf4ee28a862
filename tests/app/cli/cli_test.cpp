/*
 * Runs the built command-line program as a child process and checks what a shell user would see:
 * exit code, standard output and standard error. Most tests go through runCli(), which feeds the
 * input, closes it and waits for the end. Some hand it their own environment to replace the
 * profile or the runtime folder, and the launcher test runs a copy of the program from a bare
 * folder. The tests expect 0 for success, 1 for a run that failed and 2 for wrong usage. Several
 * positions in the output of `list` are counted from the size of a fresh TransformRegistry.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "transforms/transform_registry.h"

namespace {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Without an environment argument the program gets that of the test run, including the user's own
// profile. A test whose result hangs on certain preferences, or on no instance running, passes its
// own.
CliRun runCli(const QStringList& args, const QByteArray& input = {},
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TANDRY_CLI_PATH), args);
    EXPECT_TRUE(process.waitForStarted(10000));
    process.write(input);
    // Sends end of input. Without it a transform that reads standard input to its end would wait
    // until the time limit below.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    // -1 marks a crash, for which Qt's exitCode() has no meaning. The output is read after the
    // process has ended, so it is complete.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

struct Example {
    const char* id;
    const char* input;
    const char* expected;
};

// One example per local transform, as a user would pipe it through the command line.
const Example kExamples[] = {
    {"case.upper", "straße", "STRASSE"},
    {"case.lower", "ΟΔΟΣ", "οδος"},
    {"case.title", "THE LORD OF THE RINGS", "The Lord of the Rings"},
    {"case.sentence", "hello. how are you?  fine!", "Hello. How are you?  Fine!"},
    {"case.camel", "hello world\nfoo bar", "helloWorldFooBar"},
    {"case.pascal", "get_user_profile", "GetUserProfile"},
    {"case.snake", "XMLParserFactory", "xml_parser_factory"},
    {"case.kebab", "getUserProfile", "get-user-profile"},
    {"case.constant", "userID", "USER_ID"},
    {"case.slugify", "Crème Brûlée: the Chef's Recipe!", "creme-brulee-the-chefs-recipe"},
    {"format.trim", "  a  \n\tb\t", "a\nb"},
    {"format.remove_extra_spaces", "a   b\n  a", "a b\n a"},
    {"format.remove_blank_lines", "a\n  \n\nb", "a\nb"},
    {"format.normalize_line_endings", "a\r\nb\rc", "a\nb\nc"},
    {"format.strip_html", "<p>Hi &amp; <b>bye</b></p>", "Hi &amp; bye"},
    {"format.unwrap", "one\ntwo\n\n\n\nthree\nfour", "one two\n\nthree four"},
    {"format.add_line_numbers", "a\nb", "1. a\n2. b"},
    {"format.remove_line_numbers", "  3) item\nitem 2", "item\nitem 2"},
    {"format.sort_lines", "Zebra\napple\nApple", "apple\nApple\nZebra"},
    {"format.sort_lines_desc", "apple\nZebra\nmango", "Zebra\nmango\napple"},
    {"format.dedupe_lines", "a\nA\na", "a\nA"},
    {"format.reverse", "ab\xF0\x9F\x98\x80",
     "\xF0\x9F\x98\x80"
     "ba"},
    {"encoding.base64_encode", "héllo", "aMOpbGxv"},
    {"encoding.base64_decode", "aMOpbGxv\n", "héllo"},
    {"encoding.url_encode", "a b&c/d", "a%20b%26c%2Fd"},
    {"encoding.url_decode", "%E2%82%AC", "€"},
    {"encoding.html_encode", "<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"},
    {"encoding.html_decode", "&#65;&#x42;&lt;&amp;lt;", "AB<&lt;"},
    {"encoding.json_escape", "say \"hi\"\n", "say \\\"hi\\\"\\n"},
    {"encoding.json_unescape", "say \\\"hi\\\"\\n", "say \"hi\"\n"},
    {"encoding.unicode_escape", "é", "\\u00e9"},
    {"encoding.unicode_unescape", "\\u{1F600}", "\xF0\x9F\x98\x80"},
    {"dev.json_format", "{\"b\":1,\"a\":[true,null]}", "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ]\n}"},
    {"dev.json_minify", "{\n  \"b\": 1,\n  \"a\": [ true, null ]\n}", "{\"b\":1,\"a\":[true,null]}"},
    {"dev.count", "a b\n", "Characters: 4\nCharacters (no spaces): 2\nWords: 2\nLines: 2"},
    {"dev.extract_urls", "see https://a.example/x, and (www.b.example) now", "https://a.example/x,\nwww.b.example"},
    {"dev.extract_emails", "mail ann@example.com or bob@test.org.", "ann@example.com\nbob@test.org"},
    {"dev.csv_to_json", "name,city\nAnn,Oslo\n\nBob,Rome,extra",
     "[\n  {\n    \"name\": \"Ann\",\n    \"city\": \"Oslo\"\n  },\n  {\n    \"name\": \"Bob\",\n    \"city\": "
     "\"Rome\"\n  }\n]"},
    {"dev.json_to_csv", "[{\"a\":1},{\"b\":\"x,y\"},5]", "a,b\n1,\n,\"x,y\"\n,"},
    {"markdown.heading_increase", "# Title\n###### Deep\n#hashtag", "## Title\n###### Deep\n#hashtag"},
    {"markdown.heading_decrease", "## Sub\n# Top", "# Sub\n# Top"},
    {"markdown.strip", "## **Bold** and _it_ [link](x) ![alt](y.png) `code`", "Bold and it link alt code"},
};

} // namespace

// The comparison is exact, so a line break added at the end would fail. The dev.count example
// shows how finely results are fixed: "a b\n" has 4 characters, line break included, and 2 lines,
// because the empty one after the break counts.
TEST(Cli, EveryLocalTransformRunsOnItsExample) {
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.id);
        const CliRun run = runCli({QStringLiteral("transform"), QString::fromUtf8(example.id)}, example.input);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), std::string(example.expected));
    }
}

TEST(Cli, LoremIpsumReadsTheParagraphCountFromInput) {
    const CliRun run = runCli({QStringLiteral("transform"), QStringLiteral("dev.lorem_ipsum")}, "2");
    EXPECT_EQ(run.exitCode, 0);
    const QList<QByteArray> paragraphs = run.out.split('\n');
    // Two paragraphs with an empty line between them split into three parts; a line break at the
    // end would make a fourth.
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_TRUE(paragraphs[0].startsWith("Lorem ipsum dolor sit amet"));
    EXPECT_TRUE(paragraphs[1].isEmpty());
    EXPECT_TRUE(paragraphs[2].startsWith("Duis aute irure"));
}

TEST(Cli, ListPrintsTheCatalogueAsTabSeparatedLines) {
    const CliRun run = runCli({QStringLiteral("list")});
    ASSERT_EQ(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype builtIns = TransformRegistry().all().size();
    // At least, not exactly: this run uses the ordinary environment, where stored presets or
    // languages may add lines after the built-ins.
    ASSERT_GE(lines.size(), builtIns);
    EXPECT_EQ(lines.first(), QStringLiteral("case.upper\tUPPERCASE\tCase Conversion\tlocal"));
    // Index 43 is the 44th line. The 42 transforms in kExamples and dev.lorem_ipsum make 43 local
    // ones, which fits their being listed first. A transform added before this one moves the
    // index.
    EXPECT_EQ(lines[43], QStringLiteral("tone.professional\tMake Professional\tTone & Style\tai"));
    EXPECT_EQ(lines[builtIns - 1], QStringLiteral("custom.instruction\tCustom Instruction\tCustom\tai"));
    for (const QString& line : lines)
        EXPECT_EQ(line.count(u'\t'), 3) << line.toStdString();
}

TEST(Cli, BadInputAndUsageErrors) {
    struct Case {
        QStringList args;
        QByteArray input;
        int exitCode;
        QByteArray errContains;
    };
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte (0x80 to 0xBF). There
    // the command is right and the data is not, hence exit code 1; the other cases are wrong
    // commands and give 2.
    const Case cases[] = {
        {{"transform", "case.upper"}, QByteArray("ok \xC3\x28 no"), 1, "Input is not valid UTF-8"},
        {{"transform", "no.such"}, "x", 2, "Unknown transform: no.such"},
        {{"transform"}, "x", 2, "Usage"},
        {{"transform", "case.upper", "--bogus"}, "x", 2, "Usage"},
        {{"frobnicate"}, "", 2, "Usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun run = runCli(c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Even the valid "ok" before the bad byte must not come out, so a pipe gets no half
        // result.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(c.errContains)) << run.err.toStdString();
    }
}

TEST(Cli, OutputHasNoAddedNewlineAndEmptyInputWorks) {
    const CliRun run = runCli({QStringLiteral("transform"), QStringLiteral("case.upper")}, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    // A leading byte-order mark is part of the text and survives the round trip.
    const CliRun bom = runCli({QStringLiteral("transform"), QStringLiteral("case.upper")}, "\xEF\xBB\xBF"
                                                                                           "abc");
    // The literals are split because a hex escape takes in as many hex digits as follow: "\xBFABC"
    // would be read as one escape and not as the byte 0xBF and three letters.
    EXPECT_EQ(bom.out, QByteArray("\xEF\xBB\xBF"
                                  "ABC"));
    const CliRun version = runCli({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("tandry-text "));
}

TEST(Cli, ListShowsPresetsAndFavouritesFromThePreferenceFile) {
    QTemporaryDir profile;
    ASSERT_TRUE(QDir().mkpath(profile.filePath(QStringLiteral("config/tandry-text"))));
    QFile prefs(profile.filePath(QStringLiteral("config/tandry-text/preferences.json")));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"custom_presets":"[{\"id\":\"custom.preset.1\",\"name\":\"Email Reply\",)"
                R"(\"instruction\":\"Reply politely\",\"tier\":\"light\"}]",)"
                R"("translation_languages":["de","xx","ja"]})");
    // QFile buffers its writes, so the file must be closed before the program starts and reads it.
    prefs.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));

    const CliRun run = runCli({QStringLiteral("list")}, {}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype builtIns = TransformRegistry().all().size();
    // One preset and two languages, as "xx" adds no line. The assert also guards the indexing
    // below, which would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), builtIns + 3);
    // The order is part of the check: built-ins, then presets, then languages in the order of the
    // file.
    EXPECT_EQ(lines[builtIns], QStringLiteral("custom.preset.1\tCustom: Email Reply\tCustom\tai"));
    EXPECT_EQ(lines[builtIns + 1], QStringLiteral("translate.de\tTranslate to German\tTranslation\tai"));
    EXPECT_EQ(lines[builtIns + 2], QStringLiteral("translate.ja\tTranslate to Japanese\tTranslation\tai"));
}

TEST(Cli, TheLauncherRunsTheByteLevelTransformsWithoutTheFullProgram) {
    // A copy of the launcher with no program beside it: what it runs itself
    // still works, everything else says which program it needs.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The launcher goes into a bin folder because it looks for the full program at
    // ../lib/tandry-text from where it lies, and here that folder does not exist.
    const QString launcher = folder.filePath(QStringLiteral("bin/tandry-text"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
    // QFile::copy does not create the target's folder, which is why it is made first. It does copy
    // the permissions, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TANDRY_CLI_PATH), launcher));
    auto runAlone = [&launcher](const QStringList& args, const QByteArray& input) {
        QProcess process;
        process.start(launcher, args);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return CliRun{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    };

    struct Case {
        const char* id;
        QByteArray input;
        QByteArray out;
    };
    // The launcher runs these ids itself when nothing follows the id. The 11 bytes of "hello
    // world" make 16 Base64 characters: three groups of 3 bytes, and a rest of 2 that needs one =
    // as padding.
    const Case direct[] = {
        {"encoding.base64_encode", "hello world", "aGVsbG8gd29ybGQ="},
        {"encoding.base64_decode", "aGVsbG8gd29ybGQ=", "hello world"},
        {"encoding.url_encode", "a b&c", "a%20b%26c"},
        {"encoding.url_decode", "a%20b", "a b"},
        {"format.add_line_numbers", "a\nb", "1. a\n2. b"},
        {"dev.count", "a b", "Characters: 3\nCharacters (no spaces): 2\nWords: 2\nLines: 1"},
    };
    for (const Case& c : direct) {
        SCOPED_TRACE(c.id);
        const CliRun run = runAlone({QStringLiteral("transform"), QString::fromLatin1(c.id)}, c.input);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }

    struct Handed {
        QStringList args;
        const char* program;
    };
    // What the launcher passes on, with the program it turns to. base64_encode is among them as
    // soon as an argument follows its id, although the launcher runs it alone above. No argument
    // at all, or --autostart, leads to tandry-text, and the other cases to tandry-text-cli.
    const Handed handedOn[] = {
        {{QStringLiteral("transform"), QStringLiteral("case.upper")}, "tandry-text-cli"},
        {{QStringLiteral("transform"), QStringLiteral("encoding.base64_encode"), QStringLiteral("--arg"),
          QStringLiteral("x")},
         "tandry-text-cli"},
        {{QStringLiteral("--version")}, "tandry-text-cli"},
        {{QStringLiteral("list")}, "tandry-text-cli"},
        {{}, "tandry-text"},
        {{QStringLiteral("--autostart")}, "tandry-text"},
    };
    for (const Handed& c : handedOn) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun run = runAlone(c.args, "hi");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        // The path is reported as it was put together, with /bin/../ left in, so the expected text
        // must be built the same way and not from a shortened path. encodeName() gives the folder
        // in the bytes used for file names.
        EXPECT_TRUE(run.err.startsWith("tandry-text: cannot start " + QFile::encodeName(folder.path()) +
                                       "/bin/../lib/tandry-text/" + c.program + ": No such file or directory"))
            << run.err.toStdString();
    }
}

TEST(Cli, InstanceCommandsCheckTheirArgumentsBeforeLookingForTheInstance) {
    struct Case {
        QStringList args;
        QByteArray errContains;
    };
    // An ID with a space or a slash is refused for its form, with a different message from that
    // for an unknown transform. The last case fixes that 129 characters are too long, even when
    // all of them are plain letters.
    const Case cases[] = {
        {{"palette", "now"}, "palette takes no arguments"},
        {{"apply"}, "Missing transform ID"},
        {{"apply", "case.snake", "case.upper"}, "Unexpected argument: case.upper"},
        {{"apply", "--now"}, "Unknown option: --now"},
        {{"apply", "case snake"}, "Not a transform ID: case snake"},
        {{"apply", "../case.snake"}, "Not a transform ID: ../case.snake"},
        {{"apply", QString(129, u'a')}, "Not a transform ID"},
    };
    // Nobody listens here: a usage error must win over "not running".
    QTemporaryDir runtime;
    // The XDG base directory rules want a runtime folder that its owner alone can use, mode 0700.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fresh folder, so that a tray application running in the tester's own session is not found
    // through it.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun run = runCli(c.args, {}, env);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(c.errContains)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage")) << run.err.toStdString();
    }
}

TEST(Cli, InstanceCommandsSayWhenTheTrayApplicationIsNotRunning) {
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QStringList& args : {QStringList{"palette"}, QStringList{"apply", "case.snake"}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliRun run = runCli(args, {}, env);
        // The arguments are right this time, so it counts as a failed run (1) and not as wrong
        // usage (2).
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        // Compared in full, because both commands must give this same message and nothing else.
        EXPECT_EQ(run.err, "Tandry Text is not running; start it first (tandry-text) and try again\n");
    }
    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains("tandry-text palette")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("tandry-text apply ID")) << help.out.toStdString();
}
