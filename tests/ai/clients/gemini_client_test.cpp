/*
 * Runs GeminiClient against a local HTTP server and checks both directions: the request it sends,
 * and what the caller gets back as stream signals or as a model list. A streaming test first
 * queues a response, then starts the chat, attaches a Recorder to the stream and lets the event
 * loop run until the stream completes or fails. The request tests then read what the server
 * received. The paged model list uses a handler instead of the queue, since its replies depend on
 * the request target.
 */
#include "ai/clients/gemini_client.h"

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

const QString kKey = QStringLiteral("AIza-test-5ecret");

// Builds one event with a fixed prompt count of 9, so candidates = 4 gives a total of 13. The text
// is inserted without escaping, so callers must escape quotes for JSON themselves. Without a
// finishReason the field is left out, which marks the reply as still going on.
QByteArray chunk(const QByteArray& text, int candidates, const char* finishReason = nullptr) {
    QByteArray json = R"({"candidates":[{"content":{"role":"model","parts":[{"text":")" + text + R"("}]},"index":0)";
    if (finishReason)
        json += QByteArray(R"(,"finishReason":")") + finishReason + "\"";
    json += R"(}],"usageMetadata":{"promptTokenCount":9,"candidatesTokenCount":)" + QByteArray::number(candidates) +
            R"(,"totalTokenCount":)" + QByteArray::number(9 + candidates) + R"(},"modelVersion":"gemini-2.5-flash"})";
    return "data: " + json + "\r\n\r\n";
}

// Everything a stream reported, in order.
struct Recorder {
    QStringList texts;
    QList<TokenUsage> usages;
    int completed = 0;
    QStringList failures;

    // Signals emitted before these connections exist are lost, so tests create the recorder right
    // after streamChat() and before the event loop runs. The lambdas capture this, so the recorder
    // must stay in place while the stream can emit.
    explicit Recorder(ChatStream& stream) {
        QObject::connect(&stream, &ChatStream::textReceived, [this](const QString& t) { texts.append(t); });
        QObject::connect(&stream, &ChatStream::usageReceived, [this](const TokenUsage& u) { usages.append(u); });
        QObject::connect(&stream, &ChatStream::completed, [this] { ++completed; });
        QObject::connect(&stream, &ChatStream::failed, [this](const QString& m) { failures.append(m); });
    }
    int signalCount() const { return int(texts.size() + usages.size() + failures.size()) + completed; }
    // qWaitFor keeps the event loop running while it waits, which the client and the server in
    // this thread need to make progress. It returns false if neither end signal comes within 10
    // seconds.
    bool waitForEnd() {
        return QTest::qWaitFor([this] { return completed + failures.size() > 0; }, 10'000);
    }
};

class GeminiClientTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
    // listening server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QNetworkAccessManager network;
    LocalHttpServer server;
};

TEST_F(GeminiClientTest, SendsTheStreamGenerateContentRequest) {
    struct Case {
        const char* name;
        ChatRequest request;
        std::optional<QString> key;
        QByteArray expectedTarget;
        QByteArray expectedBody;
    };
    // The three cases separate a missing system instruction, which leaves the field out, from an
    // empty one, which is sent as empty text. In the last target the slash, space and question
    // mark of the model name become %2F, %20 and %3F; left as they are, they would add a path
    // segment or start the query early.
    const QList<Case> cases = {
        {"system instruction and key",
         {"gemini-2.5-flash", QStringLiteral("Translate to \"French\".\nOnly the text."),
          QString::fromUtf8("h\xC3\xA9 \xF0\x9F\x98\x80")},
         kKey,
         "/v1beta/models/gemini-2.5-flash:streamGenerateContent?alt=sse",
         R"({"contents":[{"role":"user","parts":[{"text":"hé 😀"}]}],)"
         R"("systemInstruction":{"parts":[{"text":"Translate to \"French\".\nOnly the text."}]}})"},
        {"no system instruction, no key",
         {"gemini-3.5-flash", std::nullopt, "hi"},
         std::nullopt,
         "/v1beta/models/gemini-3.5-flash:streamGenerateContent?alt=sse",
         R"({"contents":[{"role":"user","parts":[{"text":"hi"}]}]})"},
        {"empty system instruction is still sent; the model stays one path segment",
         {"tunedModels/my model?x", QString(""), "x"},
         kKey,
         "/v1beta/models/tunedModels%2Fmy%20model%3Fx:streamGenerateContent?alt=sse",
         R"({"contents":[{"role":"user","parts":[{"text":"x"}]}],"systemInstruction":{"parts":[{"text":""}]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(HttpResponse::stream({chunk("ok", 1, "STOP")}));
        GeminiClient client(network, server.baseUrl(), c.key);
        EXPECT_EQ(client.hasApiKey(), c.key.has_value());
        auto stream = client.streamChat(c.request);
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.completed, 1);

        // The server keeps the requests of earlier cases in this test, so the newest one belongs
        // to this case.
        const HttpRequest& sent = server.requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, c.expectedTarget);
        // Only the start is compared, which leaves room for a charset parameter.
        EXPECT_TRUE(sent.header("content-type").startsWith("application/json"));
        if (c.key) {
            EXPECT_EQ(sent.header("x-goog-api-key"), c.key->toUtf8());
        } else {
            EXPECT_FALSE(sent.hasHeader("x-goog-api-key"));
        }
        // The key may travel only in its header; URLs tend to end up in logs.
        EXPECT_FALSE(sent.target.contains("key="));
        EXPECT_FALSE(sent.target.contains(kKey.toUtf8()));
        // With exceptions off, a body that is not JSON parses to a discarded value and fails the
        // comparison below instead of throwing. ordered_json also compares key order, so contents
        // must come before systemInstruction.
        const Json body = Json::parse(sent.body.toStdString(), nullptr, false);
        EXPECT_EQ(body, Json::parse(c.expectedBody.toStdString()));
    }
}

TEST_F(GeminiClientTest, KeyGoesIntoItsHeaderOnlyWhenItCannotAddHeaders) {
    struct Case {
        const char* name;
        QString key;
        QByteArray expectedHeader; // empty: no x-goog-api-key at all
    };
    // Blanks and line ends around a key are trimmed. A control character inside it would let the
    // text after a line break pass as a header of its own, so such a key is dropped whole:
    // hasApiKey() turns false and the request goes out without a key.
    const Case cases[] = {
        {"pasted key with blanks around it", QStringLiteral("  AIza-pasted\n"), "AIza-pasted"},
        {"line break inside", QStringLiteral("AIza-a\r\nX-Injected: 1"), ""},
        {"bare line feed inside", QStringLiteral("AIza-a\nX-Injected: 1"), ""},
        {"other control character inside", QStringLiteral("AIza-a\tb"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(HttpResponse::stream({chunk("ok", 1, "STOP")}));
        GeminiClient client(network, server.baseUrl(), c.key);
        EXPECT_EQ(client.hasApiKey(), !c.expectedHeader.isEmpty());
        auto stream = client.streamChat({"gemini-2.5-flash", std::nullopt, "x"});
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        const HttpRequest& sent = server.requests().last();
        EXPECT_FALSE(sent.hasHeader("X-Injected"));
        if (c.expectedHeader.isEmpty())
            EXPECT_FALSE(sent.hasHeader("x-goog-api-key"));
        else
            EXPECT_EQ(sent.header("x-goog-api-key"), c.expectedHeader);
        // Every key in the table contains this prefix, so the check also catches a key that was
        // trimmed or cut before it reached the URL.
        EXPECT_FALSE(sent.target.contains("AIza"));
    }
}

TEST_F(GeminiClientTest, StreamsTextAndUsageArrivingInFragments) {
    const QByteArray whole =
        chunk("Hel", 1) + chunk("lo \\\"w\xC3\xB6rld\\\" \xF0\x9F\x98\x80", 4) + chunk("", 5, "STOP");
    // Cut inside the multi-byte characters and between a "\r" and its "\n".
    const qsizetype o = whole.indexOf("\xC3");
    const qsizetype e = whole.indexOf("\xF0");
    // indexOf gives the position of the first "\r", so adding 1 makes cr the position of its "\n".
    const qsizetype cr = whole.indexOf("\r\n") + 1;
    // The first piece ends in "\r". The second runs up to and including the first byte of the
    // two-byte character, and the third ends after three of the four emoji bytes. The last starts
    // with the byte left over. Together they make up the whole input with no gap or overlap.
    const QList<QByteArray> pieces = {whole.left(cr), whole.mid(cr, o + 1 - cr), whole.mid(o + 1, e + 3 - o - 1),
                                      whole.mid(e + 3)};
    server.enqueue(HttpResponse::stream(pieces, 20ms));
    GeminiClient client(network, server.baseUrl(), kKey);
    auto stream = client.streamChat({"gemini-2.5-flash", std::nullopt, "hi"});
    Recorder recorder(*stream);
    ASSERT_TRUE(recorder.waitForEnd());

    EXPECT_EQ(recorder.texts.join(QString()), QString::fromUtf8("Hello \"w\xC3\xB6rld\" \xF0\x9F\x98\x80"));
    // last() must not be called on an empty list, so this check has to stop the test.
    ASSERT_FALSE(recorder.usages.isEmpty());
    // The counts 1, 4 and 5 are running totals, so the last report is the answer; adding them
    // would give 10.
    EXPECT_EQ(recorder.usages.last(), (TokenUsage{9, 5}));
    EXPECT_EQ(recorder.completed, 1);
    EXPECT_TRUE(recorder.failures.isEmpty());
}

TEST_F(GeminiClientTest, HttpErrorsCarryStatusAndVendorMessage) {
    struct Case {
        int status;
        QByteArray body;
        QString expected;
    };
    // The failure text is the HTTP status, a space and the message from the body. The 503 body has
    // no message, so its status word UNAVAILABLE takes that place.
    const QList<Case> cases = {
        {400,
         R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
         "400 API key not valid. Please pass a valid API key."},
        {401,
         R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})",
         "401 Request had invalid authentication credentials."},
        {429,
         R"({"error":{"code":429,"message":"Resource has been exhausted (e.g. check quota).","status":"RESOURCE_EXHAUSTED"}})",
         "429 Resource has been exhausted (e.g. check quota)."},
        {503, R"({"error":{"code":503,"status":"UNAVAILABLE"}})", "503 UNAVAILABLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.enqueue(HttpResponse::make(c.status, c.body));
        GeminiClient client(network, server.baseUrl(), kKey);
        auto stream = client.streamChat({"gemini-2.5-flash", std::nullopt, "hi"});
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.failures, QStringList{c.expected});
        EXPECT_EQ(recorder.completed, 0);
        EXPECT_TRUE(recorder.texts.isEmpty());
    }
}

TEST_F(GeminiClientTest, ErrorChunkAfterTextKeepsTheTextAndFails) {
    server.enqueue(HttpResponse::stream(
        {chunk("Partial", 2),
         "data: "
         R"({"error":{"code":503,"message":"The model is overloaded. Please try again later.","status":"UNAVAILABLE"}})"
         "\r\n\r\n"},
        10ms));
    GeminiClient client(network, server.baseUrl(), kKey);
    auto stream = client.streamChat({"gemini-2.5-flash", std::nullopt, "hi"});
    Recorder recorder(*stream);
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.texts, QStringList{"Partial"});
    // An error inside the stream is reported by its message alone, without the number that HTTP
    // errors carry in front.
    EXPECT_EQ(recorder.failures, QStringList{"The model is overloaded. Please try again later."});
    EXPECT_EQ(recorder.completed, 0);
}

TEST_F(GeminiClientTest, StreamCutBeforeFinishReasonFails) {
    // A chunked body has an end mark whose absence shows the cut, while a body that ends with the
    // connection has none. In both framings the text already received is kept and the missing
    // finish reason must lead to one failure.
    for (const auto framing : {HttpResponse::Framing::chunked, HttpResponse::Framing::closeDelimited}) {
        HttpResponse response = HttpResponse::stream({chunk("Hi", 1), chunk(" there", 2)}, 10ms);
        response.framing = framing;
        response.ending = HttpResponse::Ending::abort;
        server.enqueue(response);
        GeminiClient client(network, server.baseUrl(), kKey);
        auto stream = client.streamChat({"gemini-2.5-flash", std::nullopt, "hi"});
        Recorder recorder(*stream);
        ASSERT_TRUE(recorder.waitForEnd());
        EXPECT_EQ(recorder.texts.join(QString()), "Hi there");
        EXPECT_EQ(recorder.failures.size(), 1);
        EXPECT_EQ(recorder.completed, 0);
    }
}

TEST_F(GeminiClientTest, CancelAbortsTheRequestAndSilencesTheStream) {
    HttpResponse response =
        HttpResponse::stream({chunk("one", 1), chunk("two", 2), chunk("three", 3), chunk("", 4, "STOP")}, 30ms);
    response.ending = HttpResponse::Ending::stall;
    server.enqueue(response);
    GeminiClient client(network, server.baseUrl(), kKey);
    auto stream = client.streamChat({"gemini-2.5-flash", std::nullopt, "hi"});
    Recorder recorder(*stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.texts.isEmpty(); }, 10'000));
    stream->cancel();
    // Counted after cancel(), so it does not matter how many chunks had arrived by then; only
    // signals after this point would break the test.
    const int signalsAtCancel = recorder.signalCount();
    EXPECT_FALSE(stream->isRunning());
    ASSERT_TRUE(server.waitForClientAborts(1));
    QTest::qWait(150); // let any late bytes or finished() arrive
    EXPECT_EQ(recorder.signalCount(), signalsAtCancel);
    // A cancelled stream reports neither an end nor a failure, so the caller must not wait for
    // either after cancel().
    EXPECT_EQ(recorder.completed, 0);
    EXPECT_TRUE(recorder.failures.isEmpty());
}

TEST_F(GeminiClientTest, ListsEveryPageOfModelsWithTheirKinds) {
    // Replies are chosen by the exact target. The token "Ch+/tok==" must come back as
    // "Ch%2B%2Ftok%3D%3D"; any other spelling gets the 404 and makes the listing fail. The second
    // page has no nextPageToken, which ends the paging.
    server.setHandler([](const HttpRequest& request) {
        if (request.target == "/v1beta/models?pageSize=1000")
            return HttpResponse::json(
                R"({"models":[{"name":"models/gemini-2.5-flash","version":"001","displayName":"Gemini 2.5 Flash",)"
                R"("supportedGenerationMethods":["generateContent","countTokens","createCachedContent"]},)"
                R"({"name":"models/text-embedding-004","displayName":"Text Embedding 004",)"
                R"("supportedGenerationMethods":["embedContent","embedText"]}],"nextPageToken":"Ch+/tok=="})");
        if (request.target == "/v1beta/models?pageSize=1000&pageToken=Ch%2B%2Ftok%3D%3D")
            return HttpResponse::json(
                R"({"models":[{"name":"models/gemini-2.5-flash-image","displayName":"Nano Banana",)"
                R"("supportedGenerationMethods":["generateContent","countTokens"]},)"
                R"({"name":"models/imagen-4.0-generate-001","supportedGenerationMethods":["predict"]},)"
                R"({"name":"models/aqa","supportedGenerationMethods":["generateAnswer"]}]})");
        return HttpResponse::make(404, R"({"error":{"code":404,"message":"unexpected","status":"NOT_FOUND"}})");
    });
    GeminiClient client(network, server.baseUrl(), kKey);
    const auto result = awaitTask(client.listModels());
    // The streamed part is evaluated only when the assertion fails, so error() is not called on a
    // successful result.
    ASSERT_TRUE(result.isOk()) << result.error().toStdString();

    struct Expected {
        QString id;
        std::optional<QString> displayName;
        QList<ModelKind> kinds;
    };
    // Ids keep their "models/" prefix and the order of the pages. The image variant counts as chat
    // and image although both its methods also appear on the chat-only model. A model with no
    // known kind, such as models/aqa, stays in the list with empty kinds, and a missing display
    // name stays unset.
    const QList<Expected> expected = {
        {"models/gemini-2.5-flash", QString("Gemini 2.5 Flash"), {ModelKind::chat}},
        {"models/text-embedding-004", QString("Text Embedding 004"), {ModelKind::embeddings}},
        {"models/gemini-2.5-flash-image", QString("Nano Banana"), {ModelKind::chat, ModelKind::image}},
        {"models/imagen-4.0-generate-001", std::nullopt, {ModelKind::image}},
        {"models/aqa", std::nullopt, {}},
    };
    const QList<ListedModel>& models = result.value();
    // The loop indexes both lists together, so unequal sizes must stop the test here.
    ASSERT_EQ(models.size(), expected.size());
    for (qsizetype i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(models[i].id, expected[i].id);
        EXPECT_EQ(models[i].displayName, expected[i].displayName);
        EXPECT_EQ(models[i].kinds, expected[i].kinds);
    }

    ASSERT_EQ(server.requests().size(), 2);
    // The key header has to be on the second page's request as well, not just on the first.
    for (const HttpRequest& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("x-goog-api-key"), kKey.toUtf8());
        EXPECT_FALSE(request.target.contains("key="));
    }
}

TEST_F(GeminiClientTest, ModelListErrorsAreReported) {
    struct Case {
        HttpResponse response;
        QString expected;
    };
    // The second reply is valid JSON, but models is an object instead of an array. It must give an
    // error just as broken JSON does, not an empty list.
    const QList<Case> cases = {
        {HttpResponse::make(
             403,
             R"({"error":{"code":403,"message":"Method doesn't allow unregistered callers.","status":"PERMISSION_DENIED"}})"),
         "403 Method doesn't allow unregistered callers."},
        {HttpResponse::json(R"({"models":{}})"), "Malformed reply from the server."},
        {HttpResponse::json(R"(not json)"), "Malformed reply from the server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        server.enqueue(c.response);
        GeminiClient client(network, server.baseUrl(), kKey);
        const auto result = awaitTask(client.listModels());
        ASSERT_FALSE(result.isOk());
        EXPECT_EQ(result.error(), c.expected);
    }
}

} // namespace
