// The command line on a real profile in a home folder of its own: what it
// reads, what it writes (and what not), who may read what it writes, and what
// it sends, with a local server standing in for the AI vendor.

#include "support/local_http_server.h"
#include "support/process_probe.h"

#include "ai/model_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// Has no line break at its end. Tests compare standard output with it exactly, so they also check
// that the command adds nothing to a reply.
const QByteArray kReply = "Done, politely.";

// Follows symbolic links and drops the file type bits: a regular file's 0100600 becomes 0600. A
// path that can't be read gives 0, which fails each comparison made with it.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A file that is missing or can't be opened reads as empty, which lets a test poll for a file that
// doesn't exist yet.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces earlier content. The ASSERT macros need a void function,
// and a failure leaves only this helper, not the test that called it.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A streamed chat reply in Ollama's format, one JSON object per line. The first carries the text
// with done set to false; the second has no text, ends the reply and brings the token counts, 12
// in and 4 out.
QByteArray ollamaBody() {
    QByteArray body = QByteArray::fromStdString(json{
                          {"model", "m"},
                          {"message", {{"role", "assistant"}, {"content", kReply.toStdString()}}},
                          {"done", false}}.dump()) +
                      "\n";
    body += QByteArray::fromStdString(json{
                {"model", "m"},
                {"message", {{"role", "assistant"}, {"content", ""}}},
                {"done", true},
                {"done_reason", "stop"},
                {"prompt_eval_count", 12},
                {"eval_count", 4}}.dump()) +
            "\n";
    return body;
}

// The same reply and counts as server-sent events: each event is a "data: " line followed by an
// empty line, and [DONE] ends the stream. The usage comes in an event of its own with an empty
// choices list. json::array() is spelled out because nlohmann/json reads a brace list made only of
// key and value pairs as an object.
QByteArray openAiBody() {
    const json delta = {{"choices", json::array({{{"index", 0}, {"delta", {{"content", kReply.toStdString()}}}}})}};
    const json usage = {{"choices", json::array()}, {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 4}}}};
    return "data: " + QByteArray::fromStdString(delta.dump()) + "\n\ndata: " + QByteArray::fromStdString(usage.dump()) +
           "\n\ndata: [DONE]\n\n";
}

// What run() returns. As in a crash, the exit code is -1 until a normal exit replaces it, so it
// differs from the 0, 1 and 2 that the tests look for.
struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CliProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(QDir().mkpath(work()));
        ASSERT_TRUE(m_server.listen());
        // The request path selects the reply format, so a provider that calls the wrong address
        // gets a 404 and not a reply that happens to parse. The /v1 part isn't added by the
        // server: it comes from the path a test passes to aiConfig().
        m_server.setHandler([](const HttpRequest& request) {
            if (request.path() == "/api/chat")
                return HttpResponse::stream({ollamaBody()}, 0ms, "application/x-ndjson");
            if (request.path() == "/v1/chat/completions")
                return HttpResponse::stream({openAiBody()});
            return HttpResponse::json(R"({"error":{"message":"no such path"}})", 404);
        });
    }

    // home() and work() are siblings in the temporary folder. Neither contains the other, so a
    // test can tell which of the two a relative path was resolved against.
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    // The folder the command is started from.
    QString work() const { return m_root.filePath(QStringLiteral("work")); }
    // This and dataDir() must agree with the XDG folders set in environment(). They are also the
    // defaults below HOME, which is why a run that ignores the XDG variables still ends up here.
    QString configDir() const { return home() + QStringLiteral("/.config/tandry-text"); }
    QString dataDir() const { return home() + QStringLiteral("/.local/share/tandry-text"); }
    QString preferencesPath() const { return configDir() + QStringLiteral("/preferences.json"); }
    QString databasePath() const { return dataDir() + QStringLiteral("/tandry_text.db"); }

    // A server of `provider` at the local server's address, with one model for every tier.
    json aiConfig(AiProvider provider, const QString& path = QString()) const {
        // baseUrl() is the address of the running server, so this is usable only after listen() in
        // SetUp().
        const QString base = m_server.baseUrl().toString() + path;
        const ProviderConfig config({{ModelTier::light, QStringLiteral("local-model")},
                                     {ModelTier::standard, QStringLiteral("local-model")},
                                     {ModelTier::advanced, QStringLiteral("local-model")}},
                                    base);
        // Returns the configuration as a JSON string, not as an object: the preference file holds
        // it as text inside its own JSON.
        return ModelConfig(provider, {{provider, config}}).toJson().dump();
    }

    // Replaces the whole file with just the given keys; nothing is merged with what an earlier
    // call or run left there.
    void writePreferences(const json& preferences) const {
        writeAll(preferencesPath(), QByteArray::fromStdString(preferences.dump()));
    }

    // The environment of a run: this home folder, the XDG folders inside it,
    // and no reachable keyring unless a test sets one.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        // Nothing creates a socket at this path, so a connection attempt fails at once and no test
        // reaches the session bus of the person running it.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_root.filePath(QStringLiteral("no-bus")));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        // LC_ALL overrides LANG and the other locale variables, so the messages compared below
        // don't depend on the machine's language.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // Inherited logging rules could turn on debug output, which Qt writes to stderr, and break
        // the checks that stderr is empty.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

    // Runs the binary from work() without blocking this thread's event loop
    // (the local servers live on it).
    CliResult run(const QStringList& args, const QByteArray& input = {},
                  const QProcessEnvironment& env = QProcessEnvironment()) {
        QProcess process;
        // A default-constructed environment counts as empty and selects environment(). A test that
        // wants changes starts from environment() and passes the result.
        process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        process.setWorkingDirectory(work());
        process.start(QStringLiteral(TANDRY_CLI_PATH), args);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        // The channel closes only after the pending input has been written. Without the end of
        // input, a command that reads its text from stdin would wait on.
        process.closeWriteChannel();
        // The wait has to process events: they write the remaining input and let the local server,
        // which lives in this thread, answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Counts the stored usage events over a connection of its own. Call it after an AI run: SQLite
    // would create a missing database file on opening, and the query would then fail for lack of
    // the table.
    qsizetype usageRows() const {
        qsizetype rows = 0;
        {
            // The inner block destroys the query and the connection object before
            // removeDatabase(), which Qt requires; otherwise it warns that the connection is still
            // in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
            db.setDatabaseName(databasePath());
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM usage_events")));
            if (query.next())
                rows = query.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
        return rows;
    }

    QTemporaryDir m_root;
    // Its list of requests grows over the runs of one test and starts empty in the next, because
    // each test gets a new fixture.
    LocalHttpServer m_server;
};

// Skips empty parts, so the line break after the last line doesn't add an empty entry.
QStringList lines(const QByteArray& out) {
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(CliProfileTest, ReadOnlyCommandsLeaveTheProfileAsItWas) {
    // No profile at all: nothing is created.
    ASSERT_EQ(run({QStringLiteral("list")}).exitCode, 0);
    ASSERT_EQ(run({QStringLiteral("transform"), QStringLiteral("case.upper")}, "ok").out, "OK");
    // Checks the parents of configDir() and dataDir(), so that even an empty folder made on the
    // way would be noticed.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.config")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.local")));

    // A file without the favourite languages: their first-start default is
    // not written by a command that only reads.
    const QByteArray content = R"({"auto_paste_enabled":false})";
    writeAll(preferencesPath(), content);
    // Sets the mode explicitly so that it doesn't depend on the umask. The content is what gets
    // compared afterwards.
    ASSERT_EQ(::chmod(QFile::encodeName(preferencesPath()).constData(), 0644), 0);
    for (const QStringList& args : {QStringList{QStringLiteral("list")},
                                    QStringList{QStringLiteral("transform"), QStringLiteral("case.upper")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliResult result = run(args, "ok");
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    }
    EXPECT_EQ(readAll(preferencesPath()), content);
    // Lists hidden files too, so a lock file, temporary file or backup left beside the preferences
    // would fail the test.
    EXPECT_EQ(QDir(configDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("preferences.json")});
}

TEST_F(CliProfileTest, StoredTextWithALoneSurrogateAndAPresetClaimingAFavouritesIdAreRead) {
    // Hand-written: a lone surrogate escape in the file itself, and a preset
    // that took the id of the French translation.
    const QByteArray content =
        R"({"translation_languages":["fr"],)"
        R"("custom_presets":"[{\"id\":\"translate.fr\",\"name\":\"Smile \ud83d\",\"instruction\":\"x\"}]"})";
    writeAll(preferencesPath(), content);
    const CliResult result = run({QStringLiteral("list")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList listed = lines(result.out);
    // The anchor and the tab restrict the match to the exact id; without the tab, "translate.fr.2"
    // would match as well. The favourite language keeps its id, and the preset is listed with ".2"
    // appended.
    EXPECT_EQ(listed.filter(QRegularExpression(QStringLiteral("^translate\\.fr\\t"))),
              QStringList{QStringLiteral("translate.fr\tTranslate to French\tTranslation\tai")});
    // A lone surrogate has no UTF-8 form, so the name is printed with the replacement character
    // U+FFFD in its place.
    EXPECT_TRUE(listed.contains(QString::fromUtf16(u"translate.fr.2\tCustom: Smile \uFFFD\tCustom\tai")))
        << result.out.toStdString();
    // The changed id and the replaced character exist only in the output; the file keeps the
    // user's own bytes.
    EXPECT_EQ(readAll(preferencesPath()), content);
    EXPECT_TRUE(QDir(configDir()).entryList({QStringLiteral("*.broken-*")}, QDir::Files).isEmpty());
}

TEST_F(CliProfileTest, RelativeXdgFoldersAreIgnoredForTheHomeFoldersOwn) {
    writePreferences({{"translation_languages", {"de"}}, {"ai_model_config", aiConfig(AiProvider::ollama)}});
    QProcessEnvironment env = environment();
    // The XDG specification calls relative paths in these variables invalid and says to ignore
    // them. If they were used, they would be resolved against work(), where the last check would
    // find the new folders.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("relative-config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relative-data"));

    const CliResult list = run({QStringLiteral("list")}, {}, env);
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(lines(list.out).filter(QStringLiteral("translate.de\t")).size(), 1) << "read from ~/.config";

    const CliResult ai = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "hi", env);
    ASSERT_EQ(ai.exitCode, 0) << ai.err.toStdString();
    EXPECT_EQ(ai.out, kReply);
    // usageRows() opens databasePath(), so finding the row proves where the run stored it.
    EXPECT_EQ(usageRows(), 1) << "stored under ~/.local/share";
    EXPECT_TRUE(QDir(work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "nothing made in the folder the command ran from";
}

TEST_F(CliProfileTest, AnAiRunKeepsTheDatabasePrivateAndTightensAnOlderOne) {
    writePreferences({{"translation_languages", json::array()}, {"ai_model_config", aiConfig(AiProvider::ollama)}});
    const CliResult first = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "hi");
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();
    // The first run starts without a data folder, so these are the modes given on creation.
    EXPECT_EQ(modeOf(databasePath()), mode_t(0600));
    EXPECT_EQ(modeOf(dataDir()), mode_t(0700));

    // As an earlier version left them: readable by everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(dataDir()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(databasePath()).constData(), 0644), 0);
    const CliResult second = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "hi");
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.isEmpty()) << second.err.toStdString();
    // The second run has to tighten what already exists: 0644 goes back to 0600 and the folder's
    // 0755 to 0700.
    EXPECT_EQ(modeOf(databasePath()), mode_t(0600));
    EXPECT_EQ(modeOf(dataDir()), mode_t(0700));
    // Two rows show that the older database was kept and extended, not replaced by a new private
    // one.
    EXPECT_EQ(usageRows(), 2);
}

TEST_F(CliProfileTest, AUsageRowThatCannotBeStoredIsReportedOnStderr) {
    writePreferences({{"translation_languages", json::array()}, {"ai_model_config", aiConfig(AiProvider::ollama)}});
    // A database of a later version is never written to.
    {
        // SQLite creates a missing database file but not the folder it belongs in.
        QDir().mkpath(dataDir());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(databasePath());
        ASSERT_TRUE(db.open());
        // SQLite keeps user_version in the file header, so this one statement is enough to mark
        // the database as newer. The query is a temporary and is gone before the connection is
        // closed and removed.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    const CliResult result = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "hi");
    // Exit status 1 comes together with a full reply on standard output, so a script must not take
    // the failure to mean that there is no text.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, kReply) << "the reply was paid for and is printed";
    EXPECT_TRUE(result.err.startsWith("The reply is complete, but its usage (tokens and cost) could not be "
                                      "recorded: Could not open the database: tandry_text.db belongs to a newer "
                                      "version of Tandry Text"))
        << result.err.toStdString();
}

TEST_F(CliProfileTest, ReferenceFilesAreFoundFromTheHomeFolderAndOnlyRegularFilesAreSent) {
    // The same relative path exists in both folders with different content, so the request body
    // shows which of the two was read.
    writeAll(home() + QStringLiteral("/notes/glossary.md"), "RIGHT-FILE from the home folder");
    writeAll(work() + QStringLiteral("/notes/glossary.md"), "WRONG-FILE from the working folder");
    const QString toProc = home() + QStringLiteral("/status.md");
    // The link has an ordinary name in the home folder but leads into procfs, where the kernel
    // generates the content on reading.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), toProc));
    const json presets = json::array(
        {{{"id", "custom.preset.1"},
          {"name", "Relative"},
          {"instruction", "Use it"},
          {"referenceFile", "notes/glossary.md"}},
         {{"id", "custom.preset.2"}, {"name", "Kernel"}, {"instruction", "Use it"}, {"referenceFile", "~/status.md"}}});
    writePreferences({{"translation_languages", json::array()},
                      {"ai_model_config", aiConfig(AiProvider::ollama)},
                      {"custom_presets", presets.dump()}});

    const CliResult relative = run({QStringLiteral("transform"), QStringLiteral("custom.preset.1")}, "hi");
    ASSERT_EQ(relative.exitCode, 0) << relative.err.toStdString();
    // Checks the count before indexing, and gives the number that must not change in the second
    // run.
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(m_server.requests()[0].body.contains("RIGHT-FILE"));
    EXPECT_FALSE(m_server.requests()[0].body.contains("WRONG-FILE"));

    const CliResult kernel = run({QStringLiteral("transform"), QStringLiteral("custom.preset.2")}, "hi");
    EXPECT_EQ(kernel.exitCode, 1);
    // The message names the file as "status.md" and gives the path with ~ expanded, but still that
    // of the link and not of its target.
    EXPECT_EQ(kernel.err, ("The reference file \"status.md\" couldn't be read (" + toProc +
                           "). Edit the transform in Settings › Transforms to relink or remove it.\n")
                              .toUtf8());
    EXPECT_EQ(m_server.requests().size(), 1) << "nothing of it was sent";
}

TEST_F(CliProfileTest, AServerWithAnOptionalKeyIsNotHeldUpByAMissingOrSilentKeyring) {
    writePreferences({{"translation_languages", json::array()},
                      {"ai_model_config", aiConfig(AiProvider::other, QStringLiteral("/v1"))}});
    // A session bus that takes connections and never says a word.
    QLocalServer silentBus;
    const QString busPath = m_root.filePath(QStringLiteral("silent-bus"));
    // Listening is enough for a client to connect, so the run gets past the connection and then
    // waits for an answer that doesn't come.
    ASSERT_TRUE(silentBus.listen(busPath));
    QList<QLocalSocket*> held;
    QObject::connect(&silentBus, &QLocalServer::newConnection, [&] {
        // Takes over all waiting connections, since one signal may stand for several. The sockets
        // stay children of the server, which deletes them; the list only points to them.
        while (QLocalSocket* socket = silentBus.nextPendingConnection())
            held.append(socket);
    });

    struct Case {
        const char* name;
        QString bus;
    };
    const Case cases[] = {
        {"no session bus", QStringLiteral("unix:path=") + m_root.filePath(QStringLiteral("no-bus"))},
        {"a silent session bus", QStringLiteral("unix:path=") + busPath},
    };
    // Both cases share one server, so each compares the number of requests with the count taken
    // before its own run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), c.bus);
        const qsizetype before = m_server.requests().size();
        const CliResult result = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "hi", env);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, kReply);
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        ASSERT_EQ(m_server.requests().size(), before + 1);
        // With no key to be had, the header must be left out altogether, not sent with an empty
        // value.
        EXPECT_FALSE(m_server.requests().last().hasHeader("Authorization"));
    }
}

// --- the user's own commands ------------------------------------------------

TEST_F(CliProfileTest, TheLauncherHandsTheCommandLineProgramItsArgumentsAndKeepsItsOwnPathPrivate) {
    // The command reports how its parent, the command-line program, was started:
    // its executable, its arguments and whether the launcher's path reached
    // the programs it starts (it must not).
    ASSERT_EQ(run({"command", "add", "Parent", "--shell", "--",
                   "readlink /proc/$PPID/exe; tr '\\0' ' ' < /proc/$PPID/cmdline; echo; "
                   "echo \"[${TANDRY_TEXT_LAUNCHER-unset}]\""})
                  .exitCode,
              0);
    const CliResult parent = run({"transform", "command.parent"}, "x");
    ASSERT_EQ(parent.exitCode, 0) << parent.err.toStdString();
    const QList<QByteArray> lines = parent.out.split('\n');
    // The three echoed lines end in a line break, which would make a fourth, empty part. It is
    // missing because the input "x" has none at its end and the output is made to match.
    ASSERT_EQ(lines.size(), 3) << parent.out.toStdString();
    // The link /proc/PID/exe names the real file, so both sides are resolved to canonical paths
    // before they are compared.
    const QString launcher = QFileInfo(QStringLiteral(TANDRY_CLI_PATH)).canonicalFilePath();
    EXPECT_EQ(QString::fromUtf8(lines[0]),
              QFileInfo(QFileInfo(launcher).absolutePath() + QStringLiteral("/../lib/tandry-text/tandry-text-cli"))
                  .canonicalFilePath());
    // The first argument is still the launcher's path although another executable runs. In cmdline
    // a null byte follows each argument, the last one too, so tr leaves a space at the end.
    EXPECT_EQ(lines[1], QByteArray(TANDRY_CLI_PATH) + " transform command.parent ");
    EXPECT_EQ(lines[2], "[unset]");
}

TEST_F(CliProfileTest, ACommandAddedFromTheCommandLineIsListedRunAndRemoved) {
    const CliResult added =
        run({"command", "add", "Shout", "--description", "Upper case by tr", "--", "tr", "a-z", "A-Z"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The id derived from the name is the only thing on standard output, so a script can capture
    // it and pass it on to transform or remove.
    EXPECT_EQ(added.out, "command.shout\n");
    EXPECT_TRUE(added.err.isEmpty()) << added.err.toStdString();

    const CliResult listed = run({"command", "list"});
    EXPECT_EQ(listed.exitCode, 0);
    // The columns are id, name, command line and kind, separated by tabs. The general list shows
    // the category in place of the command line.
    EXPECT_EQ(listed.out, "command.shout\tShout\ttr a-z A-Z\tprogram\n");
    const CliResult all = run({"list"});
    EXPECT_TRUE(all.out.endsWith("command.shout\tShout\tYour Commands\tcommand\n")) << all.out.toStdString();

    const CliResult shouted = run({"transform", "command.shout"}, "hello, world");
    EXPECT_EQ(shouted.exitCode, 0) << shouted.err.toStdString();
    EXPECT_EQ(shouted.out, "HELLO, WORLD");
    EXPECT_TRUE(shouted.err.isEmpty()) << shouted.err.toStdString();

    EXPECT_EQ(run({"command", "remove", "command.shout"}).exitCode, 0);
    const CliResult gone = run({"transform", "command.shout"}, "x");
    // An unknown id is a usage error (2) for transform, while removing an id that doesn't exist is
    // a failed action (1).
    EXPECT_EQ(gone.exitCode, 2);
    EXPECT_EQ(gone.err, "Unknown transform: command.shout\n");
    const CliResult again = run({"command", "remove", "command.shout"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, "No command has the id command.shout\n");
}

TEST_F(CliProfileTest, EveryOutcomeOfAUserCommandIsAClearMessage) {
    // One command to add and the one run made with it. An empty err demands that nothing at all is
    // written to stderr.
    struct Case {
        const char* name;
        QStringList add; // after "command add NAME"
        QByteArray input;
        int exitCode;
        QByteArray out; // exact standard output
        QByteArray err; // standard error contains this
    };
    // The file that the "Literal" case would create if its argument were expanded by a shell.
    const QString marker = work() + QStringLiteral("/substituted");
    // "Slow" sleeps 30 s against a limit of 1 s. The bytes 377 and 376 (octal) of "Garbage" occur
    // in no valid UTF-8. "Unread" gets 4 << 20 = 4194304 bytes, more than a pipe holds by default,
    // so writing the input must survive a program that exits without reading it. Its output also
    // loses echo's line break, as its input has none, while "Lines" keeps the one it was given.
    const Case cases[] = {
        {"Fails",
         {"--shell", "--", "echo 'no such key' >&2; exit 3"},
         "x",
         1,
         "",
         "The shell command failed with exit status 3:\nno such key\n"},
        {"Slow",
         {"--timeout", "1", "--", "python3", "-c", "import time; time.sleep(30)"},
         "x",
         1,
         "",
         "python3 did not finish within 1 s and was stopped\n"},
        {"Garbage", {"--", "printf", "\\377\\376"}, "x", 1, "", "printf wrote output that is not valid UTF-8\n"},
        {"Missing",
         {"--", "no-such-program-here"},
         "x",
         1,
         "",
         "Could not start no-such-program-here: no such program\n"},
        {"Literal",
         {"--", "printf", "%s", "$(touch " + marker + "); echo ;"},
         "x",
         0,
         "$(touch " + marker.toUtf8() + "); echo ;",
         ""},
        {"Unread", {"--", "echo", "ignored the input"}, QByteArray(4 << 20, 'a'), 0, "ignored the input", ""},
        {"Quiet", {"--shell", "--", "cat >/dev/null; echo only a note >&2"}, "x", 0, "", ""},
        {"Lines", {"--", "sed", "s/o/0/g"}, "foo\nboo\n", 0, "f00\nb00\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList add{QStringLiteral("command"), QStringLiteral("add"), QString::fromUtf8(c.name)};
        add += c.add;
        const CliResult added = run(add);
        ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
        // Uses the id that the add printed, without its line break, so the table needs no ids of
        // its own.
        const CliResult result = run({QStringLiteral("transform"), QString::fromUtf8(added.out.trimmed())}, c.input);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_EQ(result.out, c.out);
        if (c.err.isEmpty())
            EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        else
            EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
    }
    // Checked after the loop, when the "Literal" command has run.
    EXPECT_FALSE(QFile::exists(marker)) << "an argument went through a shell";
}

TEST_F(CliProfileTest, CommandAddSaysWhatIsWrongAsThePreferencesDo) {
    struct Case {
        QStringList args;
        int exitCode;
        QByteArray errStart;
    };
    // Exit status 2 means that the command line couldn't be understood, such as "soon" for a
    // number. Status 1 means it was understood but the value was refused, such as a time-out of 0,
    // a name of blanks or a folder that doesn't exist.
    const Case cases[] = {
        {{"command", "add"}, 2, "Missing command name\n"},
        {{"command", "add", "Name", "jq", "."}, 2, "Unexpected argument: jq (put -- before the program"},
        {{"command", "add", "Name"}, 2, "Missing -- and the program to run\n"},
        {{"command", "add", "Name", "--"}, 2, "Missing the program to run after --\n"},
        {{"command", "add", "Name", "--timeout", "soon", "--", "cat"}, 2, "--timeout needs a whole number"},
        {{"command", "add", "Name", "--colour", "--", "cat"}, 2, "Unknown option: --colour\n"},
        {{"command", "frobnicate"}, 2, "Unknown command: command frobnicate\n"},
        {{"command", "add", "Name", "--timeout", "0", "--", "cat"},
         1,
         "The time-out must be between 1 and 600 seconds.\n"},
        {{"command", "add", "  ", "--", "cat"}, 1, "Give the command a name.\n"},
        {{"command", "add", "Name", "--folder", "~/no/such/folder", "--", "cat"},
         1,
         "The working folder " + home().toUtf8() + "/no/such/folder does not exist.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_TRUE(result.err.startsWith(c.errStart)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // No case is accepted, so even the first write of the preference file must not have happened.
    EXPECT_FALSE(QFile::exists(preferencesPath())) << "a refused command was saved";
}

TEST_F(CliProfileTest, CommandsAreNotRunWhileOthersCanChangeThePreferenceFile) {
    const QString ran = work() + QStringLiteral("/ran");
    ASSERT_EQ(run({"command", "add", "Mark", "--", "touch", ran}).exitCode, 0);
    // The file made by the add starts out private, so the refusals below come from the modes set
    // here.
    ASSERT_EQ(modeOf(preferencesPath()), 0600u);

    // 0620 adds write access for the group alone; that is already enough to refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(preferencesPath()).constData(), 0620), 0);
    const CliResult refused = run({"transform", "command.mark"}, "x");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Your commands are not run: " + preferencesPath().toUtf8() +
                               " can be changed by other users. Make it writable by you alone (chmod go-w " +
                               preferencesPath().toUtf8() + ").\n");
    EXPECT_FALSE(QFile::exists(ran));

    ASSERT_EQ(::chmod(QFile::encodeName(preferencesPath()).constData(), 0600), 0);
    // The file is private again, but whoever can write to its folder can replace it, so the
    // folder's mode counts as well.
    ASSERT_EQ(::chmod(QFile::encodeName(configDir()).constData(), 0777), 0);
    EXPECT_TRUE(run({"transform", "command.mark"}, "x").err.contains("can be changed by other users"));
    EXPECT_FALSE(QFile::exists(ran));

    ASSERT_EQ(::chmod(QFile::encodeName(configDir()).constData(), 0700), 0);
    EXPECT_EQ(run({"transform", "command.mark"}, "x").exitCode, 0);
    // The same command does create the file once both modes are private, which gives the two
    // earlier checks for its absence their meaning.
    EXPECT_TRUE(QFile::exists(ran));
}

TEST_F(CliProfileTest, CtrlCEndsTheCommandAndWhatItStarted) {
    const QString pids = work() + QStringLiteral("/pids");
    // The shell writes its own process id and that of the sleep it started in the background, then
    // waits, so both are alive when the signal arrives.
    const QString script = QStringLiteral("sleep 60 & echo $$ $! > '%1'; wait").arg(pids);
    ASSERT_EQ(run({"command", "add", "Sleepy", "--shell", "--", script}).exitCode, 0);

    // Started directly because run() returns only after the process has ended, and here it has to
    // be interrupted midway.
    QProcess cli;
    cli.setProcessEnvironment(environment());
    cli.start(QStringLiteral(TANDRY_CLI_PATH), {QStringLiteral("transform"), QStringLiteral("command.sleepy")});
    ASSERT_TRUE(cli.waitForStarted(10000));
    cli.closeWriteChannel();
    // The shell creates the file before it writes to it. An empty file splits into one part, so
    // waiting for two parts means that both ids are there. The signal then goes to this one
    // process, unlike Ctrl+C in a terminal, which reaches the whole foreground group.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAll(pids).trimmed().split(' ').size() == 2; }, 10000));
    ::kill(pid_t(cli.processId()), SIGINT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 10000));
    // The end of the command-line program alone isn't enough: both recorded processes, the shell
    // and its sleep, have to be gone too.
    EXPECT_TRUE(process_probe::waitUntilGone(process_probe::pidsIn(readAll(pids))))
        << "the program or what it started is still running";
}

} // namespace
