#include "ai/clients/anthropic_client.h"

#include "support/printers.h"

#include "ai/chat_stream.h"
#include "support/await_task.h"
#include "support/local_http_server.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

const QString kKey = QStringLiteral("sk-ant-test-5ecret");

QByteArray sse(const char* name, const QByteArray& data) {
    return QByteArray("event: ") + name + "\ndata: " + data + "\n\n";
}

QByteArray textDelta(const QByteArray& text) {
    return sse("content_block_delta",
               R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" + text + "\"}}");
}

const QByteArray kStart = sse("message_start", R"({"type":"message_start","message":{"id":"msg_1","type":"message",)"
                                               R"("role":"assistant","content":[],"usage":{"input_tokens":12,)"
                                               R"("cache_read_input_tokens":3,"output_tokens":1}}})");
const QByteArray kDelta = sse("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},)"
                                               R"("usage":{"output_tokens":5}})");
const QByteArray kStop = sse("message_stop", R"({"type":"message_stop"})");

// Everything a stream reported, in order.
struct Recorder {
    QStringList texts;
    QList<TokenUsage> usages;
    int completed = 0;
    QStringList failures;

    explicit Recorder(ChatStream& stream) {
        QObject::connect(&stream, &ChatStream::textReceived, [this](const QString& t) { texts.append(t); });
        QObject::connect(&stream, &ChatStream::usageReceived, [this](const TokenUsage& u) { usages.append(u); });
        QObject::connect(&stream, &ChatStream::completed, [this] { ++completed; });
        QObject::connect(&stream, &ChatStream::failed, [this](const QString& m) { failures.append(m); });
    }
    int signalCount() const { return int(texts.size() + usages.size() + failures.size()) + completed; }
    bool waitForEnd() {
        return QTest::qWaitFor([this] { return completed + failures.size() > 0; }, 10'000);
    }
};

class AnthropicClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QNetworkAccessManager network;
    LocalHttpServer server;
};

TEST_F(AnthropicClientTest, SendsTheMessagesRequest) {
    struct Case {
        const char* name;
        ChatRequest request;
        std::optional<QString> key;
        QString basePath;
        QByteArray expectedPath;
        QByteArray expectedBody;
    };
    const QList<Case> cases = {
        {"system prompt and key",
         {"claude-sonnet-4-5", QStringLiteral("Fix the \"grammar\".\nKeep it short."),
          QString::fromUtf8("h\xC3\xA9 \xF0\x9F\x98\x80")},
         kKey,
         "",
         "/v1/messages",
         R"({"model":"claude-sonnet-4-5","max_tokens":8192,"system":"Fix the \"grammar\".\nKeep it short.",)"
         R"("messages":[{"role":"user","content":"hé 😀"}],"stream":true})"},
        {"no system prompt, no key, older Claude 3 model",
         {"claude-3-haiku-20240307", std::nullopt, "hi"},
         std::nullopt,
         "",
         "/v1/messages",
         R"({"model":"claude-3-haiku-20240307","max_tokens":4096,"messages":[{"role":"user","content":"hi"}],"stream":true})"},
        {"empty system prompt is still sent; Claude 3.5 gets the larger limit; base with a path",
         {"claude-3-5-haiku-latest", QString(""), "x"},
         kKey,
         "/proxy/",
         "/proxy/v1/messages",
         R"({"model":"claude-3-5-haiku-latest","max_tokens":8192,"system":"","messages":[{"role":"user","content":"x"}],"stream":true})"},
        {"Claude 3.7 gets the larger limit",
         {"claude-3-7-sonnet-latest", std::nullopt, "x"},
         kKey,
         "",
         "/v1/messages",
         R"({"model":"claude-3-7-sonnet-latest","max_tokens":8192,"messages":[{"role":"user","content":"x"}],"stream":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(HttpResponse::stream({kStart + textDelta("ok") + kDelta + kStop}));
        QUrl base = server.baseUrl();
        base.setPath(c.basePath);
        AnthropicClient client(network, base, c.key);
        EXPECT_EQ(client.hasApiKey(), c.key.has_value());
        auto stream = client.streamChat(c.request);
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.completed, 1);

        const HttpRequest& sent = server.requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, c.expectedPath);
        EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
        EXPECT_TRUE(sent.header("content-type").startsWith("application/json"));
        if (c.key) {
            EXPECT_EQ(sent.header("x-api-key"), c.key->toUtf8());
        } else {
            EXPECT_FALSE(sent.hasHeader("x-api-key"));
        }
        EXPECT_FALSE(sent.hasHeader("authorization"));
        EXPECT_FALSE(sent.target.contains(kKey.toUtf8()));
        const Json body = Json::parse(sent.body.toStdString(), nullptr, false);
        EXPECT_EQ(body, Json::parse(c.expectedBody.toStdString()));
    }
}

TEST_F(AnthropicClientTest, KeyGoesIntoItsHeaderOnlyWhenItCannotAddHeaders) {
    struct Case {
        const char* name;
        QString key;
        QByteArray expectedHeader; // empty: no x-api-key at all
    };
    const Case cases[] = {
        {"pasted key with blanks around it", QStringLiteral("  sk-ant-pasted\n"), "sk-ant-pasted"},
        {"line break inside", QStringLiteral("sk-ant-a\r\nX-Injected: 1"), ""},
        {"bare line feed inside", QStringLiteral("sk-ant-a\nX-Injected: 1"), ""},
        {"other control character inside", QStringLiteral("sk-ant-a\tb"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(HttpResponse::stream({kStart + textDelta("ok") + kDelta + kStop}));
        AnthropicClient client(network, server.baseUrl(), c.key);
        EXPECT_EQ(client.hasApiKey(), !c.expectedHeader.isEmpty());
        auto stream = client.streamChat({"claude-sonnet-4-5", std::nullopt, "x"});
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        const HttpRequest& sent = server.requests().last();
        EXPECT_FALSE(sent.hasHeader("X-Injected"));
        if (c.expectedHeader.isEmpty())
            EXPECT_FALSE(sent.hasHeader("x-api-key"));
        else
            EXPECT_EQ(sent.header("x-api-key"), c.expectedHeader);
    }
}

TEST_F(AnthropicClientTest, StreamsTextAndUsageArrivingInFragments) {
    const QByteArray whole = kStart + sse("ping", R"({"type": "ping"})") + textDelta("Hel") +
                             textDelta("lo \\\"w\xC3\xB6rld\\\" \xF0\x9F\x98\x80") + kDelta + kStop;
    // Cut inside event lines and inside the two multi-byte characters.
    const qsizetype o = whole.indexOf("\xC3");
    const qsizetype e = whole.indexOf("\xF0");
    const QList<QByteArray> pieces = {whole.left(20), whole.mid(20, o + 1 - 20), whole.mid(o + 1, e + 2 - o - 1),
                                      whole.mid(e + 2, 10), whole.mid(e + 12)};
    server.enqueue(HttpResponse::stream(pieces, 20ms));
    AnthropicClient client(network, server.baseUrl(), kKey);
    auto stream = client.streamChat({"claude-haiku-4-5", std::nullopt, "hi"});
    Recorder recorder(*stream);
    ASSERT_TRUE(recorder.waitForEnd());

    EXPECT_EQ(recorder.texts.join(QString()), QString::fromUtf8("Hello \"w\xC3\xB6rld\" \xF0\x9F\x98\x80"));
    const QList<TokenUsage> usages = {{15, std::nullopt}, {15, 5}};
    EXPECT_EQ(recorder.usages, usages);
    EXPECT_EQ(recorder.completed, 1);
    EXPECT_TRUE(recorder.failures.isEmpty());
}

TEST_F(AnthropicClientTest, HttpErrorsCarryStatusAndVendorMessage) {
    struct Case {
        int status;
        QByteArray body;
        QString expected;
    };
    const QList<Case> cases = {
        {401,
         R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"},"request_id":"req_1"})",
         "401 invalid x-api-key"},
        {429,
         R"({"type":"error","error":{"type":"rate_limit_error","message":"Number of request tokens has exceeded your per-minute rate limit"}})",
         "429 Number of request tokens has exceeded your per-minute rate limit"},
        {529, R"({"type":"error","error":{"type":"overloaded_error","message":""}})", "529 overloaded_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.enqueue(HttpResponse::make(c.status, c.body));
        AnthropicClient client(network, server.baseUrl(), kKey);
        auto stream = client.streamChat({"claude-haiku-4-5", std::nullopt, "hi"});
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.failures, QStringList{c.expected});
        EXPECT_EQ(recorder.completed, 0);
        EXPECT_TRUE(recorder.texts.isEmpty());
    }
}

TEST_F(AnthropicClientTest, ErrorEventAfterTextKeepsTheTextAndFails) {
    server.enqueue(HttpResponse::stream(
        {kStart + textDelta("Partial"),
         sse("error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})") + kStop},
        10ms));
    AnthropicClient client(network, server.baseUrl(), kKey);
    auto stream = client.streamChat({"claude-haiku-4-5", std::nullopt, "hi"});
    Recorder recorder(*stream);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.texts, QStringList{"Partial"});
    EXPECT_EQ(recorder.failures, QStringList{"Overloaded"});
    EXPECT_EQ(recorder.completed, 0);
}

TEST_F(AnthropicClientTest, StreamCutBeforeMessageStopFails) {
    for (const auto framing : {HttpResponse::Framing::chunked, HttpResponse::Framing::closeDelimited}) {
        HttpResponse response = HttpResponse::stream({kStart + textDelta("Hi"), kDelta}, 10ms);
        response.framing = framing;
        response.ending = HttpResponse::Ending::abort;
        server.enqueue(response);
        AnthropicClient client(network, server.baseUrl(), kKey);
        auto stream = client.streamChat({"claude-haiku-4-5", std::nullopt, "hi"});
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.texts, QStringList{"Hi"});
        EXPECT_EQ(recorder.failures.size(), 1);
        EXPECT_EQ(recorder.completed, 0);
    }
}

TEST_F(AnthropicClientTest, CancelAbortsTheRequestAndSilencesTheStream) {
    HttpResponse response =
        HttpResponse::stream({kStart + textDelta("one"), textDelta("two"), textDelta("three"), kDelta + kStop}, 30ms);
    response.ending = HttpResponse::Ending::stall;
    server.enqueue(response);
    AnthropicClient client(network, server.baseUrl(), kKey);
    auto stream = client.streamChat({"claude-haiku-4-5", std::nullopt, "hi"});
    Recorder recorder(*stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.texts.isEmpty(); }, 10'000));
    stream->cancel();
    const int signalsAtCancel = recorder.signalCount();
    EXPECT_FALSE(stream->isRunning());
    ASSERT_TRUE(server.waitForClientAborts(1));
    QTest::qWait(150); // let any late bytes or finished() arrive
    EXPECT_EQ(recorder.signalCount(), signalsAtCancel);
    EXPECT_EQ(recorder.completed, 0);
    EXPECT_TRUE(recorder.failures.isEmpty());
}

TEST_F(AnthropicClientTest, ListsEveryPageOfModels) {
    server.setHandler([](const HttpRequest& request) {
        if (request.target == "/v1/models?limit=100")
            return HttpResponse::json(
                R"({"data":[{"type":"model","id":"claude-opus-4-1","display_name":"Claude Opus 4.1","created_at":"2025-08-05T00:00:00Z"},)"
                R"({"type":"model","id":"claude-sonnet-4-5","display_name":"Claude Sonnet 4.5","created_at":"2025-09-29T00:00:00Z"}],)"
                R"("has_more":true,"first_id":"claude-opus-4-1","last_id":"claude-sonnet-4-5"})");
        if (request.target == "/v1/models?limit=100&after_id=claude-sonnet-4-5")
            return HttpResponse::json(
                R"({"data":[{"type":"model","id":"claude-3-haiku-20240307","created_at":"2024-03-07T00:00:00Z"}],)"
                R"("has_more":false,"first_id":"claude-3-haiku-20240307","last_id":"claude-3-haiku-20240307"})");
        return HttpResponse::make(404, R"({"type":"error","error":{"type":"not_found_error","message":"unexpected"}})");
    });
    AnthropicClient client(network, server.baseUrl(), kKey);
    const auto result = awaitTask(client.listModels());
    ASSERT_TRUE(result.isOk()) << result.error().toStdString();
    const QList<ListedModel>& models = result.value();
    ASSERT_EQ(models.size(), 3);
    EXPECT_EQ(models[0].id, "claude-opus-4-1");
    EXPECT_EQ(models[0].displayName, QString("Claude Opus 4.1"));
    EXPECT_EQ(models[1].id, "claude-sonnet-4-5");
    EXPECT_EQ(models[1].displayName, QString("Claude Sonnet 4.5"));
    EXPECT_EQ(models[2].id, "claude-3-haiku-20240307");
    EXPECT_EQ(models[2].displayName, std::nullopt);
    for (const ListedModel& model : models)
        EXPECT_EQ(model.kinds, QList<ModelKind>{ModelKind::chat});

    ASSERT_EQ(server.requests().size(), 2);
    for (const HttpRequest& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("x-api-key"), kKey.toUtf8());
        EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
        EXPECT_FALSE(request.target.contains(kKey.toUtf8()));
    }
}

TEST_F(AnthropicClientTest, ModelListErrorsAreReported) {
    struct Case {
        HttpResponse response;
        QString expected;
    };
    const QList<Case> cases = {
        {HttpResponse::make(
             401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"),
         "401 invalid x-api-key"},
        {HttpResponse::json(R"({"models":[]})"), "Malformed reply from the server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        server.enqueue(c.response);
        AnthropicClient client(network, server.baseUrl(), kKey);
        const auto result = awaitTask(client.listModels());
        ASSERT_FALSE(result.isOk());
        EXPECT_EQ(result.error(), c.expected);
    }
}

} // namespace
