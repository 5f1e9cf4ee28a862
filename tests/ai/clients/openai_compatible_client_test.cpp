/*
 * Runs OpenAiCompatibleClient over real HTTP against a local server that plays prepared
 * server-sent events and JSON bodies. A streaming test queues a reply or sets a handler, calls
 * streamChat, attaches a StreamWatch and spins the event loop until an outcome arrives, then
 * checks what the watch collected or what the server recorded. Listing tests wait on a task and
 * read a Result instead. Small builders wrap JSON into events, so a test states only the part of a
 * chunk it cares about.
 */
#include "ai/chat_stream.h"
#include "ai/clients/openai_compatible_client.h"
#include "support/await_task.h"
#include "support/local_http_server.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Everything a ChatStream reported, in order of arrival.
struct StreamWatch {
    // Connect before control returns to the event loop, or early signals are lost. The lambdas
    // write into this object through this, so it has to stay in place for as long as the
    // connections exist.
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
    // Polls while running the event loop and returns false after 10 seconds without an outcome. A
    // true result says only that the stream ended, so callers still check which of the two
    // counters rose.
    bool waitForOutcome() {
        return QTest::qWaitFor([this] { return completed + failed > 0; }, 10'000);
    }

    // Owns the receiving end of the connections; its destruction disconnects the lambdas before a
    // longer-lived stream could call them.
    QObject context;
    QString text;
    std::optional<TokenUsage> usage;
    int completed = 0;
    int failed = 0;
    QString error;
    // Raised by all four handlers, so the cancel test can show that not even a text or usage
    // signal came late.
    int signalCount = 0;
};

// The blank line after the data line is what ends a server-sent event; without it the client would
// still be waiting for more of the same event.
QByteArray sse(const QByteArray& json) {
    return "data: " + json + "\n\n";
}
// The content is the whole delta object, such as {"content":"ok"}, and finishReason is raw JSON
// too: null stays bare, while a real reason needs its own quotes, as in R"("stop")".
QByteArray delta(const QByteArray& content, const QByteArray& finishReason = "null") {
    return sse(R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"gpt-x","choices":[{"index":0,)"
               R"("delta":)" +
               content + R"(,"logprobs":null,"finish_reason":)" + finishReason + R"(}],"usage":null})");
}
// The counts come in a chunk whose choices array is empty, so a client that reads the first choice
// without looking would fail here.
const QByteArray kUsage =
    sse(R"({"id":"c1","choices":[],"usage":{"prompt_tokens":12,"completion_tokens":5,"total_tokens":17}})");
const QByteArray kDone = "data: [DONE]\n\n";

// A disengaged system prompt and an empty one are different requests. The user text mixes quotes
// with an emoji outside the 16-bit range, which checks both JSON escaping and the conversion from
// UTF-16 surrogates to UTF-8.
ChatRequest chatRequest(std::optional<QString> system = QStringLiteral("Fix the grammar.")) {
    return ChatRequest{QStringLiteral("gpt-4.1-mini"), std::move(system), QStringLiteral("he go \"home\" 😀")};
}

class OpenAiCompatibleClientTest : public ::testing::Test {
protected:
    // The assertion is fatal, so GoogleTest does not enter the test body when the server cannot
    // listen.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The default key is also the string that the failure test looks for in error messages, so
    // change the two together.
    OpenAiCompatibleClient makeClient(std::optional<QString> key = QStringLiteral("sk-test"),
                                      const QString& basePath = QStringLiteral("/v1")) {
        return OpenAiCompatibleClient(network, server.url(basePath), std::move(key), QStringLiteral("openai"),
                                      QStringLiteral("OpenAI"));
    }

    QNetworkAccessManager network;
    LocalHttpServer server;
};

TEST_F(OpenAiCompatibleClientTest, SendsTheChatRequestWithKeyOnlyWhenGiven) {
    struct Case {
        const char* name;
        std::optional<QString> key;
        std::optional<QString> system;
        QByteArray expectedAuthorization; // empty: no header at all
    };
    // Blanks around a key are trimmed, so "  sk-pasted\n" is sent as Bearer sk-pasted. A break
    // inside the key cannot be trimmed away, and then the client acts as if it had no key:
    // hasApiKey is false and neither Authorization nor X-Injected appears.
    const Case cases[] = {
        {"key and system prompt", QStringLiteral("sk-test"), QStringLiteral("Fix the grammar."), "Bearer sk-test"},
        {"no key, no system prompt", std::nullopt, std::nullopt, ""},
        {"empty key, empty system prompt still sent", QString(), QString(), ""},
        {"pasted key with blanks around it", QStringLiteral("  sk-pasted\n"), std::nullopt, "Bearer sk-pasted"},
        {"key with a line break inside is never sent", QStringLiteral("sk-a\r\nX-Injected: 1"), std::nullopt, ""},
    };
    // A handler answers all rounds alike, so the rounds differ only in the request.
    server.setHandler([](const HttpRequest&) { return HttpResponse::stream({delta(R"({"content":"ok"})"), kDone}); });

    int served = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAiCompatibleClient client = makeClient(c.key);
        // An empty expected header doubles as the expectation that the client reports having no
        // key.
        EXPECT_EQ(client.hasApiKey(), !c.expectedAuthorization.isEmpty());
        auto stream = client.streamChat(chatRequest(c.system));
        StreamWatch watch(*stream);
        ASSERT_TRUE(watch.waitForOutcome());
        EXPECT_EQ(watch.completed, 1);
        // Requests pile up over the rounds, so the total must match the number of rounds served so
        // far before the last one is inspected.
        ASSERT_EQ(server.requests().size(), ++served);

        const HttpRequest& request = server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path(), "/v1/chat/completions");
        EXPECT_TRUE(request.header("Content-Type").startsWith("application/json"));
        EXPECT_FALSE(request.hasHeader("X-Injected"));
        if (c.expectedAuthorization.isEmpty())
            EXPECT_FALSE(request.hasHeader("Authorization"));
        else
            EXPECT_EQ(request.header("Authorization"), c.expectedAuthorization);

        Json messages = Json::array();
        // Tests the optional, not the text, so an empty system prompt still expects a message.
        if (c.system)
            messages.push_back({{"role", "system"}, {"content", c.system->toStdString()}});
        messages.push_back({{"role", "user"}, {"content", "he go \"home\" \xF0\x9F\x98\x80"}});
        // Key order matters in an ordered_json comparison: model, messages, stream,
        // stream_options. Asking for include_usage is part of the expected body, since the usage
        // chunk depends on it.
        const Json expected = {{"model", "gpt-4.1-mini"},
                               {"messages", messages},
                               {"stream", true},
                               {"stream_options", {{"include_usage", true}}}};
        EXPECT_EQ(Json::parse(request.body.toStdString(), nullptr, false), expected) << request.body.toStdString();
    }
}

TEST_F(OpenAiCompatibleClientTest, StreamsTextAndUsageUntilComplete) {
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
    };
    // The whole reply, cut into pieces inside events and inside multi-byte characters.
    const QByteArray full = ": OPENROUTER PROCESSING\n\n" + delta(R"({"role":"assistant","content":""})") +
                            delta("{\"content\":\"Hello, w\xC3\xB6\"}") + delta(R"({"content":"rld \ud83d\ude00"})") +
                            delta("{}", R"("stop")") + kUsage;
    // One byte into the two-byte character: the first piece ends with C3 and the second begins
    // with B6.
    const qsizetype umlaut = full.indexOf("\xC3\xB6") + 1;
    // The last case cuts after 30 bytes: 25 for the comment and its blank line, then the five
    // bytes of "data:". It also shows that a clean close after a finish reason completes the reply
    // without [DONE].
    const Case cases[] = {
        {"with [DONE], split mid-character", {full.left(umlaut), full.mid(umlaut, 40), full.mid(umlaut + 40), kDone}},
        {"with [DONE], split at every event", {full, kDone}},
        {"finish_reason then a clean close, no [DONE]", {full.left(30), full.mid(30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(HttpResponse::stream(c.pieces, 20ms));
        OpenAiCompatibleClient client = makeClient();
        auto stream = client.streamChat(chatRequest());
        StreamWatch watch(*stream);
        ASSERT_TRUE(watch.waitForOutcome());
        EXPECT_EQ(watch.failed, 0) << watch.error.toStdString();
        EXPECT_EQ(watch.completed, 1);
        EXPECT_EQ(watch.text, QString::fromUtf8("Hello, w\xC3\xB6rld \xF0\x9F\x98\x80"));
        // The usage chunk follows the finish reason, so a client that completed on "stop" would
        // lose these counts.
        EXPECT_EQ(watch.usage, (TokenUsage{12, 5}));
        EXPECT_FALSE(stream->isRunning());
    }
}

TEST_F(OpenAiCompatibleClientTest, ReportsFailuresAndKeepsPartialText) {
    struct Case {
        const char* name;
        HttpResponse response;
        QString expectedText;
        QString expectedError; // empty: any message
    };
    // The two deltas join to "Half an answer", but neither a finish reason nor [DONE] arrives
    // before the connection drops, so the outcome is a failure that keeps the text.
    HttpResponse truncated =
        HttpResponse::stream({delta(R"({"content":"Half an ans"})"), delta(R"({"content":"wer"})")});
    truncated.ending = HttpResponse::Ending::abort;
    // A finish reason alone does not make the reply whole: the connection breaks in the middle of
    // the next event, and that has to be reported as a failure.
    HttpResponse cutMidEvent = HttpResponse::stream({delta(R"({"content":"Done"})", R"("stop")"), "data: {\"id\":"});
    cutMidEvent.ending = HttpResponse::Ending::abort;
    // The number in front of a message is the HTTP status, not the code from the body: the 401
    // body has a text code, and the error inside the stream has code 502 yet is expected without
    // any number.
    const Case cases[] = {
        {"401 with OpenAI's error body",
         HttpResponse::json(R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error",)"
                            R"("param":null,"code":"invalid_api_key"}})",
                            401),
         QString(), QStringLiteral("401 Incorrect API key provided.")},
        {"429 with OpenRouter's error body",
         HttpResponse::json(R"({"error":{"code":429,"message":"Rate limit exceeded"}})", 429), QString(),
         QStringLiteral("429 Rate limit exceeded")},
        {"error inside the stream after some text",
         HttpResponse::stream(
             {delta(R"({"content":"Partial"})"), sse(R"({"error":{"code":502,"message":"Provider returned error"}})")},
             10ms),
         QStringLiteral("Partial"), QStringLiteral("Provider returned error")},
        {"connection dropped before [DONE]", truncated, QStringLiteral("Half an answer"), QString()},
        {"connection dropped inside an event after finish_reason", cutMidEvent, QStringLiteral("Done"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.response);
        OpenAiCompatibleClient client = makeClient();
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
        // The request carried the key sk-test, which must not show up in text meant for the user.
        EXPECT_FALSE(watch.error.contains(QStringLiteral("sk-test")));
    }
}

TEST_F(OpenAiCompatibleClientTest, CancellingOrDroppingTheStreamAbortsTheRequestSilently) {
    // Cancelling and destroying the stream must have the same effect on the connection and stay
    // equally silent.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        HttpResponse slow = HttpResponse::stream({delta(R"({"content":"First"})"), delta(R"({"content":" second"})")});
        // A stalled reply never ends by itself, so an abort seen by the server can only come from
        // the client's side.
        slow.ending = HttpResponse::Ending::stall;
        server.enqueue(slow);
        // The abort counter runs on through both rounds, so the second round waits for one more
        // than it starts with, not for a fixed total.
        const int abortsBefore = server.clientAborts();

        OpenAiCompatibleClient client = makeClient();
        auto stream = client.streamChat(chatRequest());
        auto watch = std::make_unique<StreamWatch>(*stream);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->text == QStringLiteral("First second"); }, 10'000));
        const int signalsBefore = watch->signalCount;

        if (destroy) {
            // The stream is gone after this, so isRunning is checked only in the other branch. The
            // watch stays readable because it holds its own copies of what was reported.
            stream.reset();
        } else {
            stream->cancel();
            EXPECT_FALSE(stream->isRunning());
        }
        EXPECT_TRUE(server.waitForClientAborts(abortsBefore + 1));
        QTest::qWait(50); // let any late network events through
        // Includes text and usage signals, while the next check names the outcomes.
        EXPECT_EQ(watch->signalCount, signalsBefore);
        EXPECT_EQ(watch->completed + watch->failed, 0);
    }
}

TEST_F(OpenAiCompatibleClientTest, RefusedConnectionFailsWithAConnectionMessage) {
    // The client needs a port where nothing listens, so that the connection is refused at once; 0
    // would not be a port it could be pointed at.
    const quint16 port = LocalHttpServer::unusedPort();
    ASSERT_NE(port, 0);
    OpenAiCompatibleClient client(network, QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port)),
                                  QStringLiteral("sk-test"), QStringLiteral("lmstudio"), QStringLiteral("LM Studio"));
    auto stream = client.streamChat(chatRequest());
    StreamWatch watch(*stream);
    ASSERT_TRUE(watch.waitForOutcome());
    EXPECT_EQ(watch.failed, 1);
    EXPECT_TRUE(watch.error.contains(QStringLiteral("connection"), Qt::CaseInsensitive)) << watch.error.toStdString();

    // A listing has no stream to signal through, so the same failure must come back inside the
    // Result.
    const Result<QList<ListedModel>> models = awaitTask(client.listModels());
    ASSERT_FALSE(models.isOk());
    EXPECT_TRUE(models.error().contains(QStringLiteral("connection"), Qt::CaseInsensitive))
        << models.error().toStdString();
}

TEST_F(OpenAiCompatibleClientTest, ListsPlainOpenAiModelsWithKindsFromTheirIds) {
    server.enqueue(HttpResponse::json(R"({"object":"list","data":[
        {"id":"gpt-4.1","object":"model","created":1,"owned_by":"openai"},
        {"id":"text-embedding-3-small","object":"model","created":2,"owned_by":"system"},
        {"id":"dall-e-3","object":"model","created":3,"owned_by":"system"},
        {"id":"gpt-image-1","object":"model","created":4,"owned_by":"system"},
        {"id":"whisper-1","object":"model","created":5,"owned_by":"system"},
        {"id":"gpt-4o-mini-tts","object":"model","created":6,"owned_by":"system"},
        {"id":"sora-2","object":"model","created":7,"owned_by":"system"},
        {"object":"model","created":8}
    ]})"));
    OpenAiCompatibleClient client = makeClient();
    const Result<QList<ListedModel>> models = awaitTask(client.listModels());
    ASSERT_TRUE(models.isOk()) << models.error().toStdString();

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path(), "/v1/models");
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-test");

    // The reply says nothing about what a model can do, so the kind has to come from the id. A
    // shared prefix is not enough: gpt-4.1 is chat, gpt-image-1 is image and gpt-4o-mini-tts is
    // media.
    const QList<std::pair<QString, ModelKind>> expected = {
        {"gpt-4.1", ModelKind::chat},    {"text-embedding-3-small", ModelKind::embeddings},
        {"dall-e-3", ModelKind::image},  {"gpt-image-1", ModelKind::image},
        {"whisper-1", ModelKind::media}, {"gpt-4o-mini-tts", ModelKind::media},
        {"sora-2", ModelKind::media},
    };
    // The entry without an id is skipped, which turns eight entries into seven. The check is fatal
    // because the loop below indexes the result by the expected size.
    ASSERT_EQ(models.value().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const ListedModel& model = models.value()[i];
        SCOPED_TRACE(model.id.toStdString());
        EXPECT_EQ(model.id, expected[i].first);
        EXPECT_EQ(model.kinds, QList<ModelKind>{expected[i].second});
        EXPECT_FALSE(model.displayName.has_value());
        // The extra object keeps the vendor's fields, the id included, beside the parsed ones.
        EXPECT_EQ(model.extra.value("id", ""), expected[i].first.toStdString());
    }
    EXPECT_EQ(models.value()[0].extra.value("owned_by", ""), "openai");
}

TEST_F(OpenAiCompatibleClientTest, ListsOpenRouterModelsWithNamesKindsAndPricing) {
    server.enqueue(HttpResponse::json(R"({"data":[
        {"id":"openai/gpt-4.1","canonical_slug":"openai/gpt-4.1-2025","name":"OpenAI: GPT-4.1","created":1,
         "context_length":1047576,
         "architecture":{"modality":"text+image->text","input_modalities":["text","image"],"output_modalities":["text"]},
         "pricing":{"prompt":"0.000002","completion":"0.000008"},"top_provider":{},"supported_parameters":[]},
        {"id":"google/gemini-2.5-flash-image","name":"Google: Gemini 2.5 Flash Image",
         "architecture":{"output_modalities":["image","text"]},"pricing":{"prompt":"0.0000003","completion":"0.0000025"}},
        {"id":"acme/embedder","name":"","architecture":{"output_modalities":["embeddings"]}},
        {"id":"acme/image-maker"}
    ]})"));
    // The base path ends with a slash, and the request path must still be /api/v1/models with a
    // single one.
    OpenAiCompatibleClient client(network, server.url(QStringLiteral("/api/v1/")), QStringLiteral("sk-or-test"),
                                  QStringLiteral("openrouter"), QStringLiteral("OpenRouter"));
    EXPECT_EQ(client.providerName(), QStringLiteral("openrouter"));
    EXPECT_EQ(client.displayName(), QStringLiteral("OpenRouter"));
    const Result<QList<ListedModel>> models = awaitTask(client.listModels());
    ASSERT_TRUE(models.isOk()) << models.error().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path(), "/api/v1/models");
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-or-test");

    const QList<ListedModel>& list = models.value();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].id, QStringLiteral("openai/gpt-4.1"));
    EXPECT_EQ(list[0].displayName, QStringLiteral("OpenAI: GPT-4.1"));
    // Only output modalities count: this model also takes images as input but is listed as chat
    // alone.
    EXPECT_EQ(list[0].kinds, QList<ModelKind>{ModelKind::chat});
    // Prices stay the strings the server sent, so no digits are lost to a floating-point
    // conversion.
    EXPECT_EQ(list[0].extra.at("pricing"), Json::parse(R"({"prompt":"0.000002","completion":"0.000008"})"));
    EXPECT_EQ(list[0].extra.at("context_length"), 1047576);

    EXPECT_EQ(list[1].displayName, QStringLiteral("Google: Gemini 2.5 Flash Image"));
    // The server names image before text, yet the list is expected with chat first; QList compares
    // by position, so this order is part of the check.
    EXPECT_EQ(list[1].kinds, (QList<ModelKind>{ModelKind::chat, ModelKind::image}));
    EXPECT_EQ(list[1].extra.at("pricing").at("completion"), "0.0000025");

    // The name is present but empty, which counts as no display name.
    EXPECT_FALSE(list[2].displayName.has_value());
    EXPECT_EQ(list[2].kinds, QList<ModelKind>{ModelKind::embeddings});
    // No modalities given: the id decides.
    EXPECT_EQ(list[3].kinds, QList<ModelKind>{ModelKind::image});
}

TEST_F(OpenAiCompatibleClientTest, ModelListFailuresAreReadable) {
    struct Case {
        const char* name;
        HttpResponse response;
        QString expected;
    };
    // The status number is put in front only for an HTTP error. The other two replies arrive with
    // a body that cannot be used and share one fixed message.
    const Case cases[] = {
        {"401 with vendor body",
         HttpResponse::json(R"({"error":{"message":"Invalid key","code":"invalid_api_key"}})", 401),
         QStringLiteral("401 Invalid key")},
        {"not JSON", HttpResponse::make(200, "<html>hi</html>", "text/html"),
         QStringLiteral("Malformed reply from the server.")},
        {"no data array", HttpResponse::json(R"({"object":"list"})"),
         QStringLiteral("Malformed reply from the server.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.response);
        OpenAiCompatibleClient client = makeClient();
        const Result<QList<ListedModel>> models = awaitTask(client.listModels());
        ASSERT_FALSE(models.isOk());
        EXPECT_EQ(models.error(), c.expected);
    }
}

} // namespace

// The watch appends the pieces as UTF-16, so these cases fix the joined text and leave open which
// piece carries which half of a pair.
TEST_F(OpenAiCompatibleClientTest, RepliesArriveAsSentWhateverTheChunkingOfTheirCharacters) {
    struct Case {
        const char* name;
        QList<QByteArray> events;
        QString expected;
    };
    const Case cases[] = {
        // An emoji whose surrogate halves come in two chunks joins again.
        {"surrogate halves in two chunks",
         {delta(R"({"content":"a\ud83d"})"), delta(R"({"content":"\ude00b"})")},
         QString::fromUtf8("a\xF0\x9F\x98\x80"
                           "b")},
        {"halves in two chunks with an empty one between",
         {delta(R"({"content":"\uD83D"})"), delta(R"({"content":""})"), delta(R"({"content":"\uDE00"})")},
         QString::fromUtf8("\xF0\x9F\x98\x80")},
        // A byte-order mark is a character of the reply, at the start of a chunk too.
        {"U+FEFF starting a chunk",
         {delta(R"({"content":"\ufeffa"})"), delta("{\"content\":\"\xEF\xBB\xBF"
                                                   "b\"}")},
         QString(QChar(0xFEFF)) + u'a' + QChar(0xFEFF) + u'b'},
        // A half that never finds its partner stays a lone half (written as U+FFFD on output).
        {"a lone half inside a chunk",
         {delta(R"({"content":"x\udc00y"})")},
         QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y")},
        // The private form used for lone halves never eats a real U+FDD0.
        {"U+FDD0 sent by the vendor",
         {delta(R"({"content":"\ufdd0\ue000"})"), delta("{\"content\":\"\xEF\xB7\x90\"}")},
         QString(QChar(0xFDD0)) + QChar(0xE000) + QChar(0xFDD0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> pieces = c.events;
        // The closing events follow in the usual order, so a half or mark still held back by the
        // client has to be out before the reply completes.
        pieces << delta("{}", R"("stop")") << kUsage << kDone;
        server.enqueue(HttpResponse::stream(pieces, 5ms));
        OpenAiCompatibleClient client = makeClient();
        auto stream = client.streamChat(chatRequest());
        StreamWatch watch(*stream);
        ASSERT_TRUE(watch.waitForOutcome());
        EXPECT_EQ(watch.failed, 0) << watch.error.toStdString();
        EXPECT_EQ(watch.text, c.expected);
    }
}

TEST_F(OpenAiCompatibleClientTest, TokenCountsPastSixtyFourBitsAreHeldAtTheLargest) {
    struct Case {
        const char* name;
        QByteArray usage;
        TokenUsage expected;
    };
    // The highest count that fits a qint64, 9223372036854775807. One more, 9223372036854775808,
    // still fits an unsigned 64-bit number and would turn negative in a plain cast;
    // 18446744073709551616 fits neither and is read as floating point.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {"largest unsigned 64-bit",
         R"({"prompt_tokens":18446744073709551615,"completion_tokens":9223372036854775808})",
         {kMax, kMax}},
        {"past 64 bits", R"({"prompt_tokens":18446744073709551616,"completion_tokens":1e30})", {kMax, kMax}},
        {"largest signed stays", R"({"prompt_tokens":9223372036854775807,"completion_tokens":3})", {kMax, 3}},
        {"negative and fractional are none", R"({"prompt_tokens":-1,"completion_tokens":2.5})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(HttpResponse::stream(
            {delta(R"({"content":"ok"})", R"("stop")"), sse(R"({"choices":[],"usage":)" + c.usage + "}"), kDone}));
        OpenAiCompatibleClient client = makeClient();
        auto stream = client.streamChat(chatRequest());
        StreamWatch watch(*stream);
        ASSERT_TRUE(watch.waitForOutcome());
        EXPECT_EQ(watch.completed, 1) << watch.error.toStdString();
        // An empty TokenUsage stands in when no report came, so the negative and fractional case
        // passes either with no usage signal or with one that holds no counts.
        EXPECT_EQ(watch.usage.value_or(TokenUsage{}), c.expected);
    }
}

TEST_F(OpenAiCompatibleClientTest, AReplyPastTheSizeLimitFailsWithAClearMessage) {
    // 64 KiB of text per event: the limit is passed after 65 events.
    const QByteArray piece = delta(R"({"content":")" + QByteArray(64 * 1024, 'x') + R"("})");
    QList<QByteArray> pieces;
    // The comparison includes equality on purpose of going past the limit: 64 events make 4194304
    // characters, exactly 4 Mi, and the 65th exceeds it.
    for (qsizetype sent = 0; sent <= ChatStream::kMaxReplyCharacters; sent += 64 * 1024)
        pieces << piece;
    pieces << delta("{}", R"("stop")") << kDone;
    server.enqueue(HttpResponse::stream(pieces));
    OpenAiCompatibleClient client = makeClient();
    auto stream = client.streamChat(chatRequest());
    StreamWatch watch(*stream);
    // Waits up to 60 seconds instead of using waitForOutcome, since more than 4 MiB have to pass
    // through the server and the parser first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.completed + watch.failed > 0; }, 60'000));
    EXPECT_EQ(watch.completed, 0);
    EXPECT_EQ(watch.error,
              QStringLiteral("The reply is too large and was stopped (the limit is 4 Mi characters of text)."));
    // Text delivered before the stop is kept, but it must never exceed the limit itself.
    EXPECT_LE(watch.text.size(), ChatStream::kMaxReplyCharacters);
    EXPECT_FALSE(stream->isRunning());
}
