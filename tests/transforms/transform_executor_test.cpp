// The executor against a real local HTTP server speaking the OpenAI-compatible
// streaming format, with a real SQLite usage table and an in-memory key store.

#include "support/await_task.h"
#include "support/fake_credential_backend.h"
#include "support/local_http_server.h"
#include "support/test_app_state.h"

#include "ai/model_config.h"
#include "ai/usage/usage_recorder.h"
#include "state/all_transforms_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/model_config_notifier.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// Wraps one JSON chunk as a server-sent event; the blank line is what ends the event. dump()
// without an indent puts the JSON on one line, so a single data field is enough.
QByteArray sse(const json& chunk) {
    return "data: " + QByteArray::fromStdString(chunk.dump()) + "\n\n";
}

// Only the last piece carries the finish reason "stop"; the others hold null, as does usage, which
// arrives in a chunk of its own.
json textChunk(const std::string& text, bool last = false) {
    json choice = {{"index", 0}, {"delta", {{"content", text}}}, {"finish_reason", nullptr}};
    if (last)
        choice["finish_reason"] = "stop";
    return {{"object", "chat.completion.chunk"}, {"choices", json::array({choice})}, {"usage", nullptr}};
}

// The list of choices is empty here, so code reading the stream must not take for granted that a
// first choice exists.
json usageChunk(int prompt, int completion) {
    return {{"object", "chat.completion.chunk"},
            {"choices", json::array()},
            {"usage", {{"prompt_tokens", prompt}, {"completion_tokens", completion}}}};
}

// A complete reply made of these text pieces, with usage and the end marker.
HttpResponse reply(const QList<std::string>& pieces, int prompt = 12, int completion = 3) {
    // Three pieces make five fragments: three text events, the last with its finish reason, then
    // the usage event and the end marker.
    QList<QByteArray> fragments;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        fragments << sse(textChunk(pieces[i], i + 1 == pieces.size()));
    fragments << sse(usageChunk(prompt, completion)) << QByteArray("data: [DONE]\n\n");
    return HttpResponse::stream(fragments, 5ms);
}

// `events` holds the whole output so far at each signal, not the added pieces. If the wait runs
// out, neither `error` nor `finished` is set, so tests check one of them before reading on.
struct RunRecord {
    QStringList events;
    std::optional<TransformError> error;
    bool finished = false;
};

// Each test gets its own application state over a temporary directory, a fake key store and a
// local server. Replies are queued before a run starts.
class TransformExecutorTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the
    // directory and the server.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listen());
        auto credentials = std::make_unique<FakeCredentialBackend>();
        // The plain pointer has to be taken before the move below empties the unique_ptr.
        m_credentials = credentials.get();
        m_state = makeTestAppState(m_dir, {.releaseOrigin = QStringLiteral("http://127.0.0.1:9"),
                                           .credentialBackend = std::move(credentials)});
    }

    // The variable belongs to the process, not to the fixture, so without this it would send later
    // tests to a server that is gone.
    void TearDown() override { qunsetenv("OPENAI_BASE_URL"); }

    // A local server provider pointed at the test server.
    void useLmStudio(const QList<ProviderConfig::TierModel>& tiers = {{ModelTier::light, QStringLiteral("small")},
                                                                      {ModelTier::standard, QStringLiteral("medium")},
                                                                      {ModelTier::advanced, QStringLiteral("large")}}) {
        // The address includes "/v1", and the client adds the rest: the request arrives at
        // "/v1/chat/completions".
        const ProviderConfig config(tiers, m_server.url(QStringLiteral("/v1")).toString());
        m_state->modelConfig().setConfig(ModelConfig(AiProvider::lmstudio, {{AiProvider::lmstudio, config}}));
    }

    void useOpenAi() {
        // The configuration set here is the provider's default one, so the test server's address
        // has to come in through the environment.
        qputenv("OPENAI_BASE_URL", m_server.url(QStringLiteral("/v1")).toString().toUtf8());
        m_state->modelConfig().setConfig(
            ModelConfig(AiProvider::openai, {{AiProvider::openai, ProviderConfig::defaultsFor(AiProvider::openai)}}));
    }

    TransformDefinition transform(const QString& id) {
        const auto found = findTransform(m_state->allTransforms().value(), id);
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return *found;
    }

    // Drives a run to its end and returns what it reported. The signals are connected before
    // start(), because a local transform emits its output during that call and would otherwise be
    // missed.
    RunRecord runToEnd(const TransformDefinition& definition, const QString& text,
                       const std::optional<QString>& argument = std::nullopt) {
        RunRecord record;
        auto run = m_state->transformExecutor().execute(definition, text, argument);
        QObject::connect(run.get(), &TransformRun::output, [&](const QString& whole) { record.events << whole; });
        QObject::connect(run.get(), &TransformRun::finished, [&] { record.finished = true; });
        QObject::connect(run.get(), &TransformRun::failed, [&](const TransformError& e) { record.error = e; });
        run->start();
        // qWaitFor keeps the event loop turning, which network replies need, and stops at the
        // first of the two end signals or after 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return record.finished || record.error; }, 10000));
        return record;
    }

    // A failed query is recorded as a test failure before the empty list is returned, so a check
    // for "no usage" cannot pass unnoticed on a broken table.
    QList<UsageEvent> usage() {
        auto result = awaitTask(m_state->usageRecorder().query(std::nullopt));
        EXPECT_TRUE(result.isOk()) << result.error().toStdString();
        return result.isOk() ? result.value() : QList<UsageEvent>{};
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    // Not owned: the backend was moved into the application state, and this pointer is valid only
    // as long as that keeps it.
    FakeCredentialBackend* m_credentials = nullptr;
    // Declared last and therefore destroyed first, while the server and the directory it works
    // with still exist.
    std::unique_ptr<AppState> m_state;
};

TEST_F(TransformExecutorTest, LocalTransformYieldsOneEventAndCloses) {
    auto run = m_state->transformExecutor().execute(transform(QStringLiteral("case.upper")), QStringLiteral("abc"));
    QSignalSpy events(run.get(), &TransformRun::output);
    QSignalSpy finished(run.get(), &TransformRun::finished);
    // A local transform completes inside start(): the spies are read straight afterwards, without
    // waiting on the event loop.
    run->start();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).at(0).toString(), QStringLiteral("ABC"));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// A local transform that fails still ends with finished, not failed, and its error text arrives as
// normal output. outputIsFailure() is the only thing here that marks it. The trim case yields the
// very text of the first case's error with the flag false, so the flag cannot be worked out from
// the output.
TEST_F(TransformExecutorTest, LocalFailureIsShownAsOutputAndKnownAsFailure) {
    const struct {
        const char* id;
        QString input;
        QString output;
        bool failure;
    } cases[] = {
        {"dev.json_format", QStringLiteral("not json"), QStringLiteral("[Error: invalid JSON input]"), true},
        {"encoding.base64_decode", QStringLiteral("%%"), QStringLiteral("[Error: invalid Base64 input]"), true},
        {"dev.json_minify", QString(20000, u'['), QStringLiteral("[Error: JSON nested deeper than 10000 levels]"),
         true},
        // A text that only looks like an error is a result like any other.
        {"format.trim", QStringLiteral(" [Error: invalid JSON input] "), QStringLiteral("[Error: invalid JSON input]"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto run = m_state->transformExecutor().execute(transform(QString::fromLatin1(c.id)), c.input);
        QSignalSpy events(run.get(), &TransformRun::output);
        QSignalSpy finished(run.get(), &TransformRun::finished);
        QSignalSpy failed(run.get(), &TransformRun::failed);
        run->start();
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events.at(0).at(0).toString(), c.output); // the views show it as they show any output
        EXPECT_EQ(finished.size(), 1);
        EXPECT_EQ(failed.size(), 0);
        EXPECT_EQ(run->outputIsFailure(), c.failure);
    }
}

TEST_F(TransformExecutorTest, OutputPastTheLimitFailsWhicheverTransformWroteIt) {
    TransformDefinition runaway = transform(QStringLiteral("case.upper"));
    // Replaces the real function with one that grows its input 17 times, which shows that the
    // limit sits in applyLocal and not in the single transforms.
    runaway.apply = [](const QString& text) { return LocalResult::success(text.repeated(17)); };
    // 2 << 20 is 2,097,152 characters. The output would be 35,651,584, while 16 times the input is
    // 33,554,432.
    const QString input(2 << 20, u'x'); // 16 times the input is over the floor from here on
    EXPECT_EQ(TransformExecutor::applyLocal(runaway, input),
              LocalResult::failure(QStringLiteral("[Error: output too large]")));
    // 34 characters are also more than 16 times the input of 2, yet they pass, because the floor
    // applies to small inputs.
    EXPECT_EQ(TransformExecutor::applyLocal(runaway, QStringLiteral("ab")).text, QStringLiteral("ab").repeated(17));
}

TEST_F(TransformExecutorTest, AiRunStreamsWholeOutputSoFarAndSendsPromptUnwrapped) {
    useLmStudio();
    m_server.enqueue(reply({"A", "", "B"}));
    const TransformDefinition definition = transform(QStringLiteral("tone.professional"));
    const RunRecord record = runToEnd(definition, QStringLiteral("  hi there\n"));

    ASSERT_FALSE(record.error) << record.error->text().toStdString();
    EXPECT_TRUE(record.finished);
    // Each event repeats the output from the start. The empty piece adds nothing but still causes
    // an event, hence "A" twice.
    EXPECT_EQ(record.events, (QStringList{"A", "A", "AB"}));

    ASSERT_EQ(m_server.requests().size(), 1);
    const HttpRequest& request = m_server.requests().first();
    EXPECT_EQ(request.path(), QByteArray("/v1/chat/completions"));
    EXPECT_FALSE(request.hasHeader("Authorization")); // LM Studio never gets a key
    const json body = json::parse(request.body.toStdString());
    // This transform runs on the standard tier, which the default configuration maps to "medium".
    EXPECT_EQ(body["model"], "medium");
    EXPECT_EQ(body["stream"], true);
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(QString::fromStdString(body["messages"][0]["content"].get<std::string>()), *definition.systemPrompt);
    EXPECT_EQ(body["messages"][1]["role"], "user");
    // The user's text goes out exactly as typed, with its leading blanks and final line feed, and
    // without any wrapping.
    EXPECT_EQ(body["messages"][1]["content"], "  hi there\n");
}

TEST_F(TransformExecutorTest, SuccessfulRunRecordsUsageWithCatalogueCost) {
    useOpenAi();
    // The entry has to be stored before the run, which sends it as the bearer token checked below.
    m_credentials->setEntry(QStringLiteral("korvane_api_key_openai"), QStringLiteral("sk-test"));
    // Round counts keep the cost easy to follow: one million input tokens at 0.4 plus half a
    // million output tokens at 1.6 make 0.4 + 0.8 = 1.2 dollars.
    m_server.enqueue(reply({"Done"}, 1'000'000, 500'000));
    const RunRecord record = runToEnd(transform(QStringLiteral("tone.professional")), QStringLiteral("x"));
    // The error is read only if there is one, since a run that timed out has neither finished nor
    // failed.
    ASSERT_TRUE(record.finished) << (record.error ? record.error->text().toStdString() : "");

    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first().header("Authorization"), QByteArray("Bearer sk-test"));
    const QList<UsageEvent> events = usage();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].provider(), AiProvider::openai);
    EXPECT_EQ(events[0].modelId(), QStringLiteral("gpt-4.1-mini"));
    EXPECT_EQ(events[0].inputTokens(), 1'000'000);
    EXPECT_EQ(events[0].outputTokens(), 500'000);
    // gpt-4.1-mini in the shipped table: $0.4 in, $1.6 out per million.
    EXPECT_NEAR(events[0].costUsd(), 0.4 + 0.8, 1e-9);
    EXPECT_EQ(events[0].taskLabel(), QStringLiteral("tone.professional"));
    // The time specification is checked, not the time, so an event read back in local time would
    // fail.
    EXPECT_EQ(events[0].timestamp().timeSpec(), Qt::UTC);
}

// The case without a key must come first, because an entry stays in the store once set. A key of
// only white space counts as no key.
TEST_F(TransformExecutorTest, MissingOrBlankKeyFailsBeforeAnyRequest) {
    useOpenAi();
    for (const std::optional<QString>& key :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral(" \t"))}) {
        if (key)
            m_credentials->setEntry(QStringLiteral("korvane_api_key_openai"), *key);
        const RunRecord record = runToEnd(transform(QStringLiteral("tone.professional")), QStringLiteral("x"));
        ASSERT_TRUE(record.error);
        EXPECT_EQ(record.error->kind, TransformError::Kind::missingApiKey);
        EXPECT_EQ(record.error->text(),
                  QStringLiteral("No AI provider API key set. Add one in Settings to use AI transforms."));
    }
    // Checked after both passes, so it covers the absent and the blank key alike.
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(TransformExecutorTest, NoModelForTierIsABadState) {
    // The standard tier is present, but its name is only blanks, which counts as not configured.
    // The run does not fall back to the light model either; it fails before sending a request.
    useLmStudio({{ModelTier::light, QStringLiteral("small")}, {ModelTier::standard, QStringLiteral("  ")}});
    const RunRecord record = runToEnd(transform(QStringLiteral("tone.professional")), QStringLiteral("x"));
    ASSERT_TRUE(record.error);
    EXPECT_EQ(record.error->text(), QStringLiteral("Bad state: No Standard model configured for LM Studio."));
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(TransformExecutorTest, TierOverrideAppliesToAiTransformsOnly) {
    useLmStudio();
    const TransformDefinition light = transform(QStringLiteral("write.proofread"));
    const TransformDefinition local = transform(QStringLiteral("case.upper"));
    ASSERT_EQ(light.tier, ModelTier::light);
    const TransformExecutor& executor = m_state->transformExecutor();
    // Without an override the plan follows the transform's own tier.
    EXPECT_EQ(executor.planFor(light), (TransformRunPlan{QStringLiteral("small"), ModelTier::light}));

    m_state->appSettings().setModelTierOverride(ModelTier::advanced);
    // The executor reference is the same as before, so the plan is worked out from the current
    // setting and not fixed when the executor was made.
    EXPECT_EQ(executor.planFor(light), (TransformRunPlan{QStringLiteral("large"), ModelTier::advanced}));
    // A local transform uses no model, so the override leaves its tier alone.
    EXPECT_EQ(executor.planFor(local).tier, local.tier);

    m_server.enqueue(reply({"ok"}));
    ASSERT_TRUE(runToEnd(light, QStringLiteral("x")).finished);
    // Confirms that the run sends the model the plan announced.
    EXPECT_EQ(json::parse(m_server.requests().first().body.toStdString())["model"], "large");
}

TEST_F(TransformExecutorTest, UnsupportedMarkerAloneFailsButInsideTextIsTheResult) {
    useLmStudio();
    struct Case {
        std::string answer;
        bool unsupported;
    };
    // The marker counts when it is the whole answer apart from surrounding white space. Within a
    // sentence it is ordinary text.
    for (const Case& c : {Case{"\n  __UNSUPPORTED__ \n", true}, Case{"__UNSUPPORTED__", true},
                          Case{"Say __UNSUPPORTED__ here", false}}) {
        m_server.enqueue(reply({c.answer}));
        const RunRecord record = runToEnd(transform(QStringLiteral("tone.professional")), QStringLiteral("x"));
        ASSERT_FALSE(record.events.isEmpty());
        // The answer is delivered as output before it is judged, so whoever shows the output sees
        // the marker until the failure arrives.
        EXPECT_EQ(record.events.last(), QString::fromStdString(c.answer));
        if (c.unsupported) {
            ASSERT_TRUE(record.error) << c.answer;
            EXPECT_EQ(record.error->kind, TransformError::Kind::unsupported);
        } else {
            EXPECT_TRUE(record.finished) << c.answer;
        }
    }
}

TEST_F(TransformExecutorTest, ProviderErrorIsDeliveredAndNothingIsRecorded) {
    useLmStudio();
    m_server.enqueue(
        HttpResponse::json(R"({"error":{"message":"Model not loaded","type":"invalid_request_error"}})", 404));
    // The stream breaks off after one piece, with no finish reason, usage or end marker, and the
    // connection is aborted. Replies are used in the order queued, so this one goes to the second
    // run.
    QList<QByteArray> cut = {sse(textChunk("partial"))};
    HttpResponse truncated = HttpResponse::stream(cut, 5ms);
    truncated.ending = HttpResponse::Ending::abort;
    m_server.enqueue(truncated);

    const RunRecord httpError = runToEnd(transform(QStringLiteral("tone.professional")), QStringLiteral("x"));
    ASSERT_TRUE(httpError.error);
    // The text is the HTTP status followed by the message from the JSON body.
    EXPECT_EQ(httpError.error->text(), QStringLiteral("404 Model not loaded"));

    const RunRecord cutOff = runToEnd(transform(QStringLiteral("tone.professional")), QStringLiteral("x"));
    ASSERT_TRUE(cutOff.error);
    EXPECT_FALSE(cutOff.finished);
    // Output already delivered is not taken back when the stream breaks; the run then ends with
    // failed and not with finished.
    EXPECT_EQ(cutOff.events, QStringList{"partial"});
    // Covers both runs: neither the refused request nor the cut-off one leaves a usage record.
    EXPECT_TRUE(usage().isEmpty());
}

TEST_F(TransformExecutorTest, CancelAfterFirstEventStopsTheRunAndAbortsTheRequest) {
    useLmStudio();
    HttpResponse slow = HttpResponse::stream({sse(textChunk("first"))}, 5ms);
    // The server keeps the connection open and sends nothing more, so only the cancel can end this
    // run.
    slow.ending = HttpResponse::Ending::stall;
    m_server.enqueue(slow);

    auto run =
        m_state->transformExecutor().execute(transform(QStringLiteral("tone.professional")), QStringLiteral("x"));
    QStringList events;
    bool ended = false;
    QObject::connect(run.get(), &TransformRun::output, [&](const QString& whole) {
        events << whole;
        // The cancel comes from inside the run's own output signal, so the run has to cope with
        // being stopped while it is still emitting.
        run->cancel();
    });
    QObject::connect(run.get(), &TransformRun::finished, [&] { ended = true; });
    QObject::connect(run.get(), &TransformRun::failed, [&](const TransformError&) { ended = true; });
    run->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.isEmpty(); }, 10000));
    // Cancelling must also drop the HTTP request, which the server sees as the client going away.
    EXPECT_TRUE(m_server.waitForClientAborts(1));
    // The checks below are about signals that must not come, so the event loop gets a little more
    // time in which a late one would show up.
    QTest::qWait(50);
    EXPECT_EQ(events, QStringList{"first"});
    // A cancelled run ends silently, with neither finished nor failed. Code waiting for one of
    // them has to treat a cancel separately.
    EXPECT_FALSE(ended);
    EXPECT_FALSE(run->isRunning());
    EXPECT_TRUE(usage().isEmpty());
}

} // namespace
