// AI transforms through the command line, end to end: the real binary reads
// the configuration from its preference file and the keys from a real Secret
// Service, streams from a local server speaking each vendor's format, prints
// the output as it arrives and stores the usage row in its database.

#include "support/await_task.h"
#include "support/local_http_server.h"
#include "support/private_secret_service.h"

#include "ai/keys/api_key_store.h"
#include "ai/model_config.h"
#include "ai/pricing/pricing_catalog.h"
#include "ai/pricing/pricing_catalog_source.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// The one text that each faked vendor body spells out and that standard output must match exactly.
// Its two-, three- and four-byte UTF-8 characters make a decoder fault show up as a difference.
const QString kReply = QStringLiteral("Grüße, wörld 😀 — done");

// The body cut into small pieces that split multi-byte characters.
QList<QByteArray> fragmentsOf(const QByteArray& body) {
    // Cuts at fixed byte offsets, with no regard for characters, lines or events, so the reader
    // has to join pieces before it decodes or parses. The last piece may be shorter: 16 bytes
    // become 7, 7 and 2. An empty body gives no pieces.
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < body.size(); i += 7)
        pieces << body.mid(i, 7);
    return pieces;
}

// Frames one server-sent event: an optional event line, one data line, then the empty line that
// ends the event. With the event name "ping", {"type":"ping"} becomes "event: ping\ndata:
// {"type":"ping"}\n\n". The compact dump() keeps the JSON on a single line, which the single data
// line depends on, and leaves non-ASCII text as raw UTF-8.
QByteArray sse(const json& data, const char* event = nullptr, const char* lineEnd = "\n") {
    QByteArray out;
    if (event)
        out += QByteArray("event: ") + event + lineEnd;
    out += "data: " + QByteArray::fromStdString(data.dump()) + lineEnd + lineEnd;
    return out;
}

// The reply text in three pieces.
QList<std::string> pieces() {
    // The offsets count UTF-16 units: "Grü", "ße, wörld" and " 😀 — done". The emoji takes units 13
    // and 14, so no cut splits its surrogate pair and each piece converts to valid UTF-8. Keep
    // that true if the text changes.
    const QString a = kReply.left(3), b = kReply.mid(3, 9), c = kReply.mid(12);
    return {a.toStdString(), b.toStdString(), c.toStdString()};
}

// Token counts arrive only in a late chunk whose choices array is empty, after the one carrying
// finish_reason. The content chunks hold "usage": null, so a reader must accept null there and
// must not stop at finish_reason, or the counts are lost. The leading comment line carries no data
// and has to be skipped.
QByteArray openAiBody(int in, int out) {
    QByteArray body = ": keep-alive comment\n\n";
    for (const std::string& piece : pieces())
        body += sse({{"choices", json::array({{{"index", 0}, {"delta", {{"content", piece}}}}})}, {"usage", nullptr}});
    body += sse({{"choices", json::array({{{"index", 0}, {"delta", json::object()}, {"finish_reason", "stop"}}})}});
    body += sse({{"choices", json::array()}, {"usage", {{"prompt_tokens", in}, {"completion_tokens", out}}}});
    return body + "data: [DONE]\n\n";
}

// Usage is split over two events: message_start gives the input count and a provisional output
// count of 1, message_delta gives the final output count. The tests expect 9 output tokens, so the
// later value must replace the 1, not add to it (10). The ping in between carries no text.
QByteArray anthropicBody(int in, int out) {
    QByteArray body =
        sse({{"type", "message_start"}, {"message", {{"usage", {{"input_tokens", in}, {"output_tokens", 1}}}}}},
            "message_start");
    body += sse({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}},
                "content_block_start");
    body += sse({{"type", "ping"}}, "ping");
    for (const std::string& piece : pieces())
        body +=
            sse({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", piece}}}},
                "content_block_delta");
    body += sse({{"type", "content_block_stop"}, {"index", 0}}, "content_block_stop");
    body +=
        sse({{"type", "message_delta"}, {"delta", {{"stop_reason", "end_turn"}}}, {"usage", {{"output_tokens", out}}}},
            "message_delta");
    return body + sse({{"type", "message_stop"}}, "message_stop");
}

// Differs from the other event streams in its CR LF line ends and in having no closing marker: the
// last candidate's finishReason and the end of the body are all there is.
QByteArray geminiBody(int in, int out) {
    QByteArray body;
    const QList<std::string> parts = pieces();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        json candidate = {{"content", {{"role", "model"}, {"parts", json::array({{{"text", parts[i]}}})}}},
                          {"index", 0}};
        if (i + 1 == parts.size())
            candidate["finishReason"] = "STOP";
        // Usage is a running total in each chunk: with out = 9 the three chunks say 3, 6 and 9. A
        // reader has to keep the last value, as adding them up would give 18. The divisor 3 is the
        // number of pieces, so the two must change together for the last chunk to report the full
        // count.
        body += sse({{"candidates", json::array({candidate})},
                     {"usageMetadata", {{"promptTokenCount", in}, {"candidatesTokenCount", out * (i + 1) / 3}}}},
                    nullptr, "\r\n");
    }
    return body;
}

// One JSON object per line, without event framing. Text lines have done set to false; the last
// line has empty content, done set to true and both token counts.
QByteArray ollamaBody(int in, int out) {
    QByteArray body;
    for (const std::string& piece : pieces())
        body += QByteArray::fromStdString(json{
                    {"model", "m"},
                    {"message", {{"role", "assistant"}, {"content", piece}}},
                    {"done", false}}.dump()) +
                "\n";
    body += QByteArray::fromStdString(json{
                {"model", "m"},
                {"message", {{"role", "assistant"}, {"content", ""}}},
                {"done", true},
                {"done_reason", "stop"},
                {"prompt_eval_count", in},
                {"eval_count", out}}.dump()) +
            "\n";
    return body;
}

struct CliResult {
    // Stays -1 when the process did not exit normally, so a crash cannot pass for one of the exit
    // codes the tests expect.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CliAiKeyringTest : public ::testing::Test {
protected:
    // Starts the secret service once for the whole suite and stores a key for the six providers
    // that are expected to send one. Each key is "key-for-" plus the provider's name, which lets a
    // test tell from a request header whose key was sent. Ollama, LM Studio and llama.cpp get
    // none.
    static void SetUpTestSuite() {
        s_root = new QTemporaryDir;
        s_service = new PrivateSecretService;
        // An error is kept rather than asserted here; SetUp() checks it, so each test fails with
        // the text of the cause.
        s_startError = s_service->start(*s_root);
        if (!s_startError.isEmpty())
            return;
        KeychainCredentialBackend backend;
        ApiKeyStore store(backend);
        for (const char* provider : {"openai", "anthropic", "gemini", "grok", "openrouter", "other"}) {
            const auto written = awaitTask(store.setKey(QString::fromLatin1(provider),
                                                        QStringLiteral("key-for-") + QString::fromLatin1(provider)));
            if (!written)
                s_startError = written.error();
        }
    }
    static void TearDownTestSuite() {
        // The service goes first because it was started on the directory that s_root removes when
        // it is deleted.
        delete s_service;
        delete s_root;
    }

    // GoogleTest builds a new fixture object for each test, so the profile directory, the server
    // with its request list and the price table start afresh; only the secret service and its keys
    // carry over.
    void SetUp() override {
        ASSERT_TRUE(s_startError.isEmpty()) << s_startError.toStdString();
        ASSERT_TRUE(m_profile.isValid());
        ASSERT_TRUE(m_server.listen());
        m_server.setHandler([](const HttpRequest& request) {
            const QByteArray path = request.path();
            QByteArray body;
            QByteArray type = "text/event-stream";
            // Has to come before the suffix test below: "/refuse/v1/chat/completions" also ends
            // with "/chat/completions" and would otherwise get a normal reply.
            if (path.startsWith("/refuse/"))
                return HttpResponse::json(R"({"error":{"message":"no such path"}})", 404);
            if (path.endsWith("/chat/completions"))
                body = openAiBody(21, 9);
            else if (path == "/v1/messages")
                body = anthropicBody(21, 9);
            else if (path.contains(":streamGenerateContent"))
                body = geminiBody(21, 9);
            else if (path == "/api/chat") {
                body = ollamaBody(21, 9);
                type = "application/x-ndjson";
            } else
                return HttpResponse::json(R"({"error":{"message":"no such path"}})", 404);
            return HttpResponse::stream(fragmentsOf(body), 1ms, type);
        });
        // Fills m_pricing from the price file in the source tree, so that the expected costs can
        // be worked out in this process and compared with what the binary stored.
        PricingCatalogSource(m_pricing, m_clock, QStringLiteral(TANDRY_SOURCE_DIR "/assets/model_pricing.json"),
                             m_profile.filePath(QStringLiteral("unused")))
            .loadShipped();
    }

    // Writes the preference file the next run() reads, replacing an earlier one. A provider
    // without default models gets "local-model" for the Standard tier, since a transform without a
    // model there is refused.
    void configure(AiProvider provider, const std::optional<QString>& baseUrl) {
        ProviderConfig config = ProviderConfig::defaultsFor(provider);
        if (config.tierModels().isEmpty())
            config = ProviderConfig({{ModelTier::standard, QStringLiteral("local-model")}});
        config = config.withBaseUrlValue(baseUrl);
        const ModelConfig model(provider, {{provider, config}});
        // The model configuration is JSON inside a JSON string: the inner dump() makes the text
        // that the outer object holds as a plain value.
        const json prefs = {{"ai_model_config", model.toJson().dump()}};
        QDir().mkpath(m_profile.filePath(QStringLiteral("config/tandry-text")));
        QFile file(m_profile.filePath(QStringLiteral("config/tandry-text/preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(prefs.dump()));
    }

    // Runs the binary without blocking this thread's event loop (the server lives on it).
    CliResult run(const QStringList& args, const QByteArray& input) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both directories lie in the test's own profile, which keeps the user's real settings and
        // database out of the run. configure() and usageRows() build their paths from the same
        // "config" and "data" folders.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("data")));
        const QString base = m_server.baseUrl().toString();
        // The cloud vendors are sent to the local server through these variables. Grok has its own
        // /xai prefix because it shares the chat completions format with OpenAI, and the path is
        // what tells the two apart.
        env.insert(QStringLiteral("OPENAI_BASE_URL"), base + QStringLiteral("/v1"));
        env.insert(QStringLiteral("XAI_BASE_URL"), base + QStringLiteral("/xai/v1"));
        env.insert(QStringLiteral("ANTHROPIC_BASE_URL"), base);
        env.insert(QStringLiteral("GOOGLE_GEMINI_BASE_URL"), base);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TANDRY_CLI_PATH), args);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        // Ends the child's standard input once the written bytes are through; without it a program
        // reading to the end of its input would wait forever.
        process.closeWriteChannel();
        // qWaitFor() keeps handling events, so the server can answer while the child runs. A plain
        // waitForFinished() would hold this thread, and the child would wait for a reply that
        // never comes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Filled by position in usageRows(), where the task is the seventh selected column but the
    // fourth member. A change to the order here or in the SELECT needs the column numbers there
    // adjusted.
    struct UsageRow {
        QString timestamp, provider, model, task;
        qint64 input = -1, output = -1;
        double cost = -1;
    };

    QList<UsageRow> usageRows() {
        QList<UsageRow> rows;
        const QString path = m_profile.filePath(QStringLiteral("data/tandry-text/tandry_text.db"));
        // Opening a missing SQLite file would create it, and the query would then fail for want of
        // a table, so a missing file counts as no rows.
        if (!QFile::exists(path))
            return rows; // nothing was ever stored
        {
            // The inner block destroys the query and the connection handle before
            // removeDatabase(), which otherwise warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(QStringLiteral("SELECT timestamp, provider, model_id, input_tokens, output_tokens, "
                                                  "cost_usd, task_label FROM usage_events ORDER BY id")));
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                             query.value(6).toString(), query.value(3).toLongLong(), query.value(4).toLongLong(),
                             query.value(5).toDouble()});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
        return rows;
    }

    static inline QTemporaryDir* s_root = nullptr;
    static inline PrivateSecretService* s_service = nullptr;
    static inline QString s_startError;

    QTemporaryDir m_profile;
    LocalHttpServer m_server;
    SystemClock m_clock;
    PricingCatalog m_pricing;
};

TEST_F(CliAiKeyringTest, EveryProviderKindStreamsAndRecordsUsage) {
    const QString base = m_server.baseUrl().toString();
    struct Case {
        AiProvider provider;
        std::optional<QString> baseUrl; // the settings' address (ignored by the cloud vendors)
        QByteArray expectedPath;
        QByteArray expectedAuth; // header name: value, empty for none
    };
    // The order matters: the rows read back are matched to these cases by position, and rows[0] at
    // the end has to be a cloud model with a price.
    const QList<Case> cases = {
        {AiProvider::openai, std::nullopt, "/v1/chat/completions", "Authorization: Bearer key-for-openai"},
        {AiProvider::anthropic, std::nullopt, "/v1/messages", "x-api-key: key-for-anthropic"},
        {AiProvider::gemini, std::nullopt, "/v1beta/models/gemini-3.5-flash:streamGenerateContent",
         "x-goog-api-key: key-for-gemini"},
        {AiProvider::grok, std::nullopt, "/xai/v1/chat/completions", "Authorization: Bearer key-for-grok"},
        {AiProvider::openrouter, base + "/api/v1", "/api/v1/chat/completions",
         "Authorization: Bearer key-for-openrouter"},
        {AiProvider::ollama, base, "/api/chat", ""},
        {AiProvider::lmstudio, base + "/v1", "/v1/chat/completions", ""},
        {AiProvider::llamacpp, base + "/llama/v1", "/llama/v1/chat/completions", ""},
        {AiProvider::other, base + "/other/v1", "/other/v1/chat/completions", "Authorization: Bearer key-for-other"},
    };
    // One second of slack, so that a stored time slightly coarser than this clock does not count
    // as earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    for (const Case& c : cases) {
        SCOPED_TRACE(aiProviderKey(c.provider).toStdString());
        configure(c.provider, c.baseUrl);
        // One server takes the requests of all cases, so each case checks the growth of the list:
        // exactly one more, which also rules out a silent retry.
        const qsizetype requestsBefore = m_server.requests().size();
        const CliResult result = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "hello there");
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(result.out), kReply);
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();

        ASSERT_EQ(m_server.requests().size(), requestsBefore + 1);
        const HttpRequest& request = m_server.requests().last();
        EXPECT_EQ(request.path(), c.expectedPath);
        EXPECT_FALSE(request.target.contains("key-for")); // keys never travel in the address
        for (const char* header : {"Authorization", "x-api-key", "x-goog-api-key"}) {
            const QByteArray sent = request.header(header);
            // Only the header named in expectedAuth may be present. For Anthropic, x-api-key must
            // match in full while Authorization and x-goog-api-key must be absent; for a local
            // provider all three must be absent.
            if (!c.expectedAuth.isEmpty() && c.expectedAuth.startsWith(QByteArray(header) + ":"))
                EXPECT_EQ(QByteArray(header) + ": " + sent, c.expectedAuth);
            else
                EXPECT_FALSE(request.hasHeader(header)) << header;
        }
        EXPECT_TRUE(request.body.contains("hello there"));
    }

    const QList<UsageRow> rows = usageRows();
    ASSERT_EQ(rows.size(), cases.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AiProvider provider = cases[i].provider;
        SCOPED_TRACE(aiProviderKey(provider).toStdString());
        const UsageRow& row = rows[i];
        EXPECT_EQ(row.provider, aiProviderKey(provider));
        // Repeats the fallback of configure(), so providers without a default Standard model are
        // expected under "local-model".
        const QString model = ProviderConfig::defaultsFor(provider)
                                  .tierModel(ModelTier::standard)
                                  .value_or(QStringLiteral("local-model"));
        EXPECT_EQ(row.model, model);
        EXPECT_EQ(row.input, 21);
        EXPECT_EQ(row.output, 9);
        EXPECT_DOUBLE_EQ(row.cost, m_pricing.estimateCost(provider, model, 21, 9));
        EXPECT_EQ(row.task, QStringLiteral("tone.professional"));
        const QDateTime at = QDateTime::fromString(row.timestamp, Qt::ISODateWithMs);
        ASSERT_TRUE(at.isValid()) << row.timestamp.toStdString();
        EXPECT_EQ(at.timeSpec(), Qt::UTC) << row.timestamp.toStdString();
        EXPECT_GE(at, before);
    }
    // The cloud models are priced by the shipped table.
    EXPECT_GT(rows[0].cost, 0.0);
}

TEST_F(CliAiKeyringTest, FailuresExitWithTheirTextAndRecordNothing) {
    // llama.cpp without a model for the Standard tier; OpenRouter with a server that refuses the model.
    configure(AiProvider::llamacpp, m_server.baseUrl().toString());
    {
        // Replaces the file configure() has just written, because that helper would fill in a
        // model. The block closes the file, and so flushes it, before the binary starts.
        const ModelConfig model(AiProvider::llamacpp,
                                {{AiProvider::llamacpp, ProviderConfig({}, m_server.baseUrl().toString())}});
        QFile file(m_profile.filePath(QStringLiteral("config/tandry-text/preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(json{{"ai_model_config", model.toJson().dump()}}.dump()));
    }
    const CliResult noModel = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "x");
    EXPECT_EQ(noModel.exitCode, 1);
    EXPECT_EQ(noModel.err, QByteArray("Bad state: No Standard model configured for llama.cpp.\n"));
    EXPECT_TRUE(noModel.out.isEmpty());

    configure(AiProvider::openrouter, m_server.baseUrl().toString() + QStringLiteral("/refuse/v1"));
    const CliResult refused = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "x");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, QByteArray("404 no such path\n"));

    // Covers both runs above, as they share one profile.
    EXPECT_TRUE(usageRows().isEmpty());
}

TEST_F(CliAiKeyringTest, ProviderWithoutStoredKeyIsRefusedBeforeAnyRequest) {
    KeychainCredentialBackend backend;
    ApiKeyStore store(backend);
    // Changes the service that the whole suite shares. The checks on the run below are EXPECTs, so
    // a failed one still reaches the line that restores the key.
    ASSERT_TRUE(awaitTask(store.clearKey(QStringLiteral("anthropic"))).isOk());
    configure(AiProvider::anthropic, std::nullopt);
    const CliResult result = run({QStringLiteral("transform"), QStringLiteral("tone.professional")}, "x");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, QByteArray("No AI provider API key set. Add one in Settings to use AI transforms.\n"));
    EXPECT_TRUE(m_server.requests().isEmpty());
    // Put it back for any later test in this process.
    ASSERT_TRUE(awaitTask(store.setKey(QStringLiteral("anthropic"), QStringLiteral("key-for-anthropic"))).isOk());
}

} // namespace
