/*
 * Runs OllamaClient over real HTTP against a local server that plays prepared replies. A streaming
 * test queues a reply or sets a handler, calls streamChat, attaches a StreamWatch to the returned
 * stream and spins the event loop until an outcome arrives; then it checks the collected text,
 * counts and error, or the request the server recorded. Model listing goes through awaitTask and
 * gives a Result instead of signals. The network manager and the server belong to the fixture, so
 * they outlive the clients and streams made inside a test body.
 */
#include "ai/chat_stream.h"
#include "ai/clients/ollama_client.h"
#include "support/await_task.h"
#include "support/local_http_server.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Everything a ChatStream reported, in order of arrival.
struct StreamWatch {
    // Attach the watch right after streamChat returns, before the event loop runs again, since a
    // signal sent earlier would be missed. The lambdas capture this, so the watch must stay where
    // it was built; its QObject member already rules out copying and moving.
    explicit StreamWatch(ChatStream& stream) {
        QObject::connect(&stream, &ChatStream::textReceived, &context, [this](const QString& piece) {
            text += piece;
            ++signalCount;
        });
        QObject::connect(&stream, &ChatStream::usageReceived, &context, [this](const TokenUsage& counts) {
            usage = counts;
            ++signalCount;
        });
        QObject::connect(&stream, &ChatStream::completed, &context, [this] {
            ++completed;
            ++signalCount;
        });
        QObject::connect(&stream, &ChatStream::failed, &context, [this](const QString& message) {
            ++failed;
            error = message;
            ++signalCount;
        });
    }
    // qWaitFor runs the event loop while it polls, which is what lets network signals arrive.
    // After 10 seconds it gives up and returns false, so callers assert on the result before they
    // read the fields.
    bool waitForOutcome() {
        return QTest::qWaitFor([this] { return completed + failed > 0; }, 10'000);
    }

    // Receiver of the four connections: Qt drops them when the watch is destroyed, so a stream
    // that lives longer cannot call into a dead watch.
    QObject context;
    QString text;
    std::optional<TokenUsage> usage;
    int completed = 0;
    int failed = 0;
    QString error;
    // Counts text, usage and outcome signals alike, so two equal readings prove that nothing was
    // reported in between.
    int signalCount = 0;
};

// The content is pasted between the quotes as it is, so callers pass it already escaped for JSON:
// the C++ literal "\\n" puts a backslash and an n on the wire, which decode to one line break.
QByteArray textLine(const QByteArray& content) {
    return R"({"model":"llama3.2","created_at":"2026-12-15T10:00:00Z","message":{"role":"assistant","content":")" +
           content + R"("},"done":false})" + "\n";
}
// Tests expect the counts 26 and 7 from prompt_eval_count and eval_count; the durations beside
// them must not end up in the usage.
const QByteArray kDoneLine =
    R"({"model":"llama3.2","created_at":"2026-12-15T10:00:01Z","message":{"role":"assistant","content":""},"done":true,)"
    R"("done_reason":"stop","total_duration":4000000,"load_duration":10,"prompt_eval_count":26,"prompt_eval_duration":20,)"
    R"("eval_count":7,"eval_duration":30})"
    "\n";

// A piece is a run of bytes, not necessarily a line, so a test can cut a reply at any point.
HttpResponse ndjson(const QList<QByteArray>& pieces, std::chrono::milliseconds delay = {}) {
    return HttpResponse::stream(pieces, delay, "application/x-ndjson");
}

// Passing std::nullopt means no system prompt, while QString() is a prompt that happens to be
// empty. The user text holds quotes, a backslash and a non-ASCII character, so it survives only if
// JSON escaping and UTF-8 encoding both work.
ChatRequest chatRequest(std::optional<QString> system = QStringLiteral("Be brief.")) {
    return ChatRequest{QStringLiteral("llama3.2"), std::move(system), QStringLiteral("Shorten: \"a\\b\" ✓")};
}

class OllamaClientTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // listening server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QNetworkAccessManager network;
    LocalHttpServer server;
};

TEST_F(OllamaClientTest, SendsTheChatRequestWithoutAnyKey) {
    // The third value is an engaged optional, so a system message with empty content is expected
    // for it; only nullopt leaves the message out.
    const std::optional<QString> systems[] = {QStringLiteral("Be brief."), std::nullopt, QString()};
    server.setHandler([](const HttpRequest&) { return ndjson({textLine("ok"), kDoneLine}); });
    OllamaClient client(network, server.baseUrl());
    EXPECT_FALSE(client.hasApiKey());
    EXPECT_EQ(client.baseUrl(), server.baseUrl());

    int served = 0;
    for (const std::optional<QString>& system : systems) {
        SCOPED_TRACE(system ? "system prompt \"" + system->toStdString() + "\"" : std::string("no system prompt"));
        auto stream = client.streamChat(chatRequest(system));
        StreamWatch watch(*stream);
        ASSERT_TRUE(watch.waitForOutcome());
        EXPECT_EQ(watch.completed, 1);
        // The server keeps the requests of earlier rounds, so the count must grow by exactly one
        // per round before back() can be taken as this round's request.
        ASSERT_EQ(server.requests().size(), ++served);

        const HttpRequest& request = server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path(), "/api/chat");
        EXPECT_TRUE(request.header("Content-Type").startsWith("application/json"));
        EXPECT_FALSE(request.hasHeader("Authorization"));

        Json messages = Json::array();
        if (system)
            messages.push_back({{"role", "system"}, {"content", system->toStdString()}});
        messages.push_back({{"role", "user"}, {"content", "Shorten: \"a\\b\" \xE2\x9C\x93"}});
        const Json expected = {{"model", "llama3.2"}, {"messages", messages}, {"stream", true}};
        // ordered_json compares keys in order, so the body must list model, messages and stream in
        // that sequence. With exceptions off, a body that is not JSON parses to a discarded value,
        // which fails the comparison and prints the raw body.
        EXPECT_EQ(Json::parse(request.body.toStdString(), nullptr, false), expected) << request.body.toStdString();
    }
}

TEST_F(OllamaClientTest, StreamsTextAndUsageUntilTheDoneLine) {
    const QByteArray full = textLine("Hi \xF0\x9F\x98\x80") + textLine(" th\\\"ere\\n") + kDoneLine;
    // Two bytes into the four-byte emoji: the first piece ends with F0 9F and the next starts with
    // 98 80, so decoding piece by piece would damage the character. The 50-byte piece takes the 19
    // bytes left of that line and 31 bytes of the next.
    const qsizetype emoji = full.indexOf("\xF0\x9F") + 2;
    const QList<QList<QByteArray>> splits = {
        {full.left(emoji), full.mid(emoji, 50), full.mid(emoji + 50)},
        {full.chopped(1)}, // the last line without its newline
    };
    for (const QList<QByteArray>& pieces : splits) {
        SCOPED_TRACE(pieces.size());
        server.enqueue(ndjson(pieces, 20ms));
        OllamaClient client(network, server.baseUrl());
        auto stream = client.streamChat(chatRequest());
        StreamWatch watch(*stream);
        ASSERT_TRUE(watch.waitForOutcome());
        EXPECT_EQ(watch.failed, 0) << watch.error.toStdString();
        EXPECT_EQ(watch.completed, 1);
        EXPECT_EQ(watch.text, QString::fromUtf8("Hi \xF0\x9F\x98\x80 th\"ere\n"));
        EXPECT_EQ(watch.usage, (TokenUsage{26, 7}));
    }
}

TEST_F(OllamaClientTest, ReportsFailuresAndKeepsPartialText) {
    struct Case {
        const char* name;
        HttpResponse response;
        QString expectedText;
        QString expectedError; // empty: any message
    };
    // Both text lines arrive whole, but no done line does, so the reply counts as failed although
    // its text is kept.
    HttpResponse truncated = ndjson({textLine("Half"), textLine(" done")});
    truncated.ending = HttpResponse::Ending::abort;
    // The first 60 bytes end at "mes, inside the message key, so done:true never reaches the
    // client.
    HttpResponse cutInDoneLine = ndjson({textLine("Almost"), kDoneLine.left(60)});
    cutInDoneLine.ending = HttpResponse::Ending::abort;
    // An HTTP failure is reported with its status number in front of the server's message; an
    // error line inside a stream is passed on without a number.
    const Case cases[] = {
        {"404 unknown model", HttpResponse::json(R"({"error":"model \"nope\" not found, try pulling it first"})", 404),
         QString(), QStringLiteral("404 model \"nope\" not found, try pulling it first")},
        {"error line after some text",
         ndjson({textLine("Partial"), R"({"error":"an error was encountered while running the model"})"
                                      "\n"},
                10ms),
         QStringLiteral("Partial"), QStringLiteral("an error was encountered while running the model")},
        {"connection dropped before the done line", truncated, QStringLiteral("Half done"), QString()},
        {"connection dropped inside the done line", cutInDoneLine, QStringLiteral("Almost"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.response);
        OllamaClient client(network, server.baseUrl());
        auto stream = client.streamChat(chatRequest());
        StreamWatch watch(*stream);
        ASSERT_TRUE(watch.waitForOutcome());
        EXPECT_EQ(watch.completed, 0);
        EXPECT_EQ(watch.failed, 1);
        EXPECT_EQ(watch.text, c.expectedText);
        if (!c.expectedError.isEmpty()) {
            EXPECT_EQ(watch.error, c.expectedError);
        }
        EXPECT_FALSE(watch.error.trimmed().isEmpty());
    }
}

TEST_F(OllamaClientTest, CancellingTheStreamAbortsTheRequestSilently) {
    HttpResponse slow = ndjson({textLine("First")});
    // Stalling keeps the reply open after its only line, so the request is still running when
    // cancel is called.
    slow.ending = HttpResponse::Ending::stall;
    server.enqueue(slow);
    OllamaClient client(network, server.baseUrl());
    auto stream = client.streamChat(chatRequest());
    StreamWatch watch(*stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.text == QStringLiteral("First"); }, 10'000));
    const int signalsBefore = watch.signalCount;

    stream->cancel();
    EXPECT_FALSE(stream->isRunning());
    EXPECT_TRUE(server.waitForClientAborts(1));
    QTest::qWait(50); // let any late network events through
    EXPECT_EQ(watch.signalCount, signalsBefore);
    EXPECT_EQ(watch.completed + watch.failed, 0);
}

TEST_F(OllamaClientTest, RefusedConnectionFailsWithAConnectionMessage) {
    const quint16 port = LocalHttpServer::unusedPort();
    ASSERT_NE(port, 0);
    OllamaClient client(network, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    auto stream = client.streamChat(chatRequest());
    StreamWatch watch(*stream);
    ASSERT_TRUE(watch.waitForOutcome());
    EXPECT_EQ(watch.failed, 1);
    EXPECT_TRUE(watch.error.contains(QStringLiteral("connection"), Qt::CaseInsensitive)) << watch.error.toStdString();

    // A listing reports the same refusal as a failed Result, not through a signal.
    const Result<QList<ListedModel>> models = awaitTask(client.listModels());
    ASSERT_FALSE(models.isOk());
    EXPECT_TRUE(models.error().contains(QStringLiteral("connection"), Qt::CaseInsensitive))
        << models.error().toStdString();
}

TEST_F(OllamaClientTest, ListsInstalledModels) {
    server.enqueue(HttpResponse::json(R"({"models":[
        {"name":"llama3.2:latest","model":"llama3.2:latest","modified_at":"2026-12-01T10:00:00Z","size":2019393189,
         "digest":"a80c","details":{"parent_model":"","format":"gguf","family":"llama","families":["llama"],
         "parameter_size":"3.2B","quantization_level":"Q4_K_M"}},
        {"name":"nomic-embed-text:latest","model":"nomic-embed-text:latest","size":274302450},
        {"model":"qwen3:8b"},
        {"size":1}
    ]})"));
    // A base address with a trailing slash must not double it.
    OllamaClient client(network, server.url(QStringLiteral("/")));
    const Result<QList<ListedModel>> models = awaitTask(client.listModels());
    ASSERT_TRUE(models.isOk()) << models.error().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path(), "/api/tags");
    EXPECT_FALSE(server.requests()[0].hasHeader("Authorization"));

    const QList<ListedModel>& list = models.value();
    // Four entries give three models: the one with only a model field takes its id from there, and
    // the one with neither name nor model is skipped.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id, QStringLiteral("llama3.2:latest"));
    EXPECT_EQ(list[0].kinds, QList<ModelKind>{ModelKind::chat});
    EXPECT_EQ(list[0].extra.at("details").at("parameter_size"), "3.2B");
    EXPECT_EQ(list[1].id, QStringLiteral("nomic-embed-text:latest"));
    // This entry carries no details, so its name is what marks it as an embeddings model.
    EXPECT_EQ(list[1].kinds, QList<ModelKind>{ModelKind::embeddings});
    EXPECT_EQ(list[2].id, QStringLiteral("qwen3:8b"));
    for (const ListedModel& model : list)
        EXPECT_FALSE(model.displayName.has_value()) << model.id.toStdString();
}

TEST_F(OllamaClientTest, ModelListFailuresAreReadable) {
    struct Case {
        const char* name;
        HttpResponse response;
        QString expected;
    };
    // A reply with status 200 can still fail: text that is not JSON and JSON without a models
    // array both end in the same message.
    const Case cases[] = {
        {"server error with its message", HttpResponse::json(R"({"error":"something went wrong"})", 500),
         QStringLiteral("500 something went wrong")},
        {"not JSON", HttpResponse::make(200, "Ollama is running", "text/plain"),
         QStringLiteral("Malformed reply from the server.")},
        {"no models array", HttpResponse::json(R"({"data":[]})"), QStringLiteral("Malformed reply from the server.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.response);
        OllamaClient client(network, server.baseUrl());
        const Result<QList<ListedModel>> models = awaitTask(client.listModels());
        ASSERT_FALSE(models.isOk());
        EXPECT_EQ(models.error(), c.expected);
    }
}

} // namespace
