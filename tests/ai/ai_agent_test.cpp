// The agent over a real OpenAI-compatible client talking to a local server.

#include "support/local_http_server.h"

#include "ai/ai_agent.h"
#include "ai/clients/anthropic_client.h"
#include "ai/clients/chat_client.h"
#include "ai/clients/chat_provider_factory.h"
#include "ai/clients/gemini_client.h"
#include "ai/clients/ollama_client.h"
#include "ai/clients/openai_compatible_client.h"
#include "ai/pricing/pricing_catalog.h"
#include "ai/usage/usage_recorder.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// Keeps events in memory; can be told to refuse them.
class MemoryUsageRecorder final : public UsageRecorder {
public:
    QCoro::Task<Result<std::monostate>> record(UsageEvent event) override {
        if (!failWith.isEmpty())
            co_return Result<std::monostate>::failure(failWith);
        events.append(std::move(event));
        co_return Result<std::monostate>::success({});
    }
    QCoro::Task<Result<QList<UsageEvent>>> query(std::optional<QDateTime>) override {
        co_return Result<QList<UsageEvent>>::success(events);
    }
    QCoro::Task<Result<std::monostate>> clear() override {
        events.clear();
        co_return Result<std::monostate>::success({});
    }

    QList<UsageEvent> events;
    QString failWith;
};

QByteArray sse(const json& value) {
    return "data: " + QByteArray::fromStdString(value.dump()) + "\n\n";
}

json chunk(const json& choices, const json& usage = nullptr) {
    return {{"object", "chat.completion.chunk"}, {"choices", choices}, {"usage", usage}};
}

json delta(const std::string& text, const json& finish = nullptr) {
    return json::array({{{"index", 0}, {"delta", {{"content", text}}}, {"finish_reason", finish}}});
}

json counts(int prompt, int completion) {
    return {{"prompt_tokens", prompt}, {"completion_tokens", completion}};
}

struct Outcome {
    QStringList chunks;
    std::optional<QString> error;
    bool finished = false;
};

class AiAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.listen());
        m_pricing.replaceAll({{QStringLiteral("openrouter"), {{QStringLiteral("m"), ModelRate{2, 8}}}}});
    }

    Outcome send(const std::optional<QString>& systemPrompt, const QString& prompt = QStringLiteral("text")) {
        AiAgent agent(QStringLiteral("key"), m_server.url(QStringLiteral("/api/v1")).toString(), QStringLiteral("m"),
                      m_pricing, AiProvider::openrouter, m_recorder, QStringLiteral("tone.casual"), m_network);
        Outcome outcome;
        QObject::connect(&agent, &AiAgent::chunkReceived, [&](const QString& c) { outcome.chunks << c; });
        QObject::connect(&agent, &AiAgent::finished, [&] { outcome.finished = true; });
        QObject::connect(&agent, &AiAgent::failed, [&](const QString& e) { outcome.error = e; });
        agent.sendStream(prompt, systemPrompt);
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.finished || outcome.error; }, 10000));
        return outcome;
    }

    json lastBody() const { return json::parse(m_server.requests().last().body.toStdString()); }

    LocalHttpServer m_server;
    QNetworkAccessManager m_network;
    PricingCatalog m_pricing;
    MemoryUsageRecorder m_recorder;
};

TEST_F(AiAgentTest, ReplyWithoutUsageRecordsZeroTokensAndCost) {
    m_server.enqueue(HttpResponse::stream({sse(chunk(delta("Hi", "stop"))), "data: [DONE]\n\n"}));
    const Outcome outcome = send(QStringLiteral("sys"));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.chunks, QStringList{"Hi"});
    ASSERT_EQ(m_recorder.events.size(), 1);
    const UsageEvent& event = m_recorder.events.first();
    EXPECT_EQ(event.inputTokens(), 0);
    EXPECT_EQ(event.outputTokens(), 0);
    EXPECT_EQ(event.costUsd(), 0.0);
    EXPECT_EQ(event.provider(), AiProvider::openrouter);
    EXPECT_EQ(event.modelId(), QStringLiteral("m"));
    EXPECT_EQ(event.taskLabel(), QStringLiteral("tone.casual"));
    EXPECT_TRUE(event.extra().empty());
}

TEST_F(AiAgentTest, LastUsageReportWinsAndPricesTheRun) {
    m_server.enqueue(
        HttpResponse::stream({sse(chunk(delta("a"), counts(1, 1))), sse(chunk(delta("b", "stop"), counts(5, 5))),
                              sse(chunk(json::array(), counts(1'000'000, 250'000))), "data: [DONE]\n\n"},
                             2ms));
    const Outcome outcome = send(std::nullopt);
    ASSERT_TRUE(outcome.finished);
    ASSERT_EQ(m_recorder.events.size(), 1);
    EXPECT_EQ(m_recorder.events[0].inputTokens(), 1'000'000);
    EXPECT_EQ(m_recorder.events[0].outputTokens(), 250'000);
    EXPECT_NEAR(m_recorder.events[0].costUsd(), 2.0 + 2.0, 1e-9);
}

TEST_F(AiAgentTest, SystemPromptNoneOrEmptyShapesTheMessages) {
    for (const std::optional<QString>& system : {std::optional<QString>(), std::optional<QString>(QString())}) {
        m_server.enqueue(HttpResponse::stream({sse(chunk(delta("x", "stop"))), "data: [DONE]\n\n"}));
        ASSERT_TRUE(send(system, QStringLiteral(" user text ")).finished);
        const json messages = lastBody()["messages"];
        if (!system) {
            ASSERT_EQ(messages.size(), 1u);
        } else {
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_EQ(messages[0], (json{{"role", "system"}, {"content", ""}}));
        }
        EXPECT_EQ(messages.back(), (json{{"role", "user"}, {"content", " user text "}}));
    }
    EXPECT_EQ(m_server.requests().last().header("Authorization"), QByteArray("Bearer key"));
}

TEST_F(AiAgentTest, FailureMidReplyKeepsChunksAndRecordsNothing) {
    m_server.enqueue(HttpResponse::stream(
        {sse(chunk(delta("part"))), sse(json{{"error", {{"message", "Upstream overloaded"}, {"code", 502}}}})}, 2ms));
    const Outcome outcome = send(QStringLiteral("sys"));
    EXPECT_EQ(outcome.chunks, QStringList{"part"});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, QStringLiteral("Upstream overloaded"));
    EXPECT_FALSE(outcome.finished);
    EXPECT_TRUE(m_recorder.events.isEmpty());
}

TEST_F(AiAgentTest, FailureToRecordUsageFailsTheRequest) {
    m_recorder.failWith = QStringLiteral("disk full");
    m_server.enqueue(HttpResponse::stream({sse(chunk(delta("done", "stop"))), "data: [DONE]\n\n"}));
    const Outcome outcome = send(QStringLiteral("sys"));
    EXPECT_EQ(outcome.chunks, QStringList{"done"});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(
        *outcome.error,
        QStringLiteral("The reply is complete, but its usage (tokens and cost) could not be recorded: disk full"));
    EXPECT_FALSE(outcome.finished);
}

class ChatProviderFactoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : {"OPENAI_BASE_URL", "ANTHROPIC_BASE_URL", "GOOGLE_GEMINI_BASE_URL", "XAI_BASE_URL"})
            qunsetenv(name);
    }
    QNetworkAccessManager m_network;
};

TEST_F(ChatProviderFactoryTest, BaseAddressAndKeyPerProvider) {
    const std::optional<QString> override = QStringLiteral("  http://10.0.0.5:9000/v1  ");
    const std::optional<QString> key = QStringLiteral("secret");
    struct Case {
        AiProvider provider;
        std::optional<QString> baseUrl;
        std::optional<QString> apiKey;
        QString expectedBase;
        bool expectKey;
    };
    const QList<Case> cases = {
        {AiProvider::openai, override, key, "https://api.openai.com/v1", true},
        {AiProvider::anthropic, override, key, "https://api.anthropic.com", true},
        {AiProvider::gemini, override, key, "https://generativelanguage.googleapis.com", true},
        {AiProvider::grok, override, key, "https://api.x.ai/v1", true},
        {AiProvider::openrouter, std::nullopt, key, "https://openrouter.ai/api/v1", true},
        {AiProvider::openrouter, override, key, "http://10.0.0.5:9000/v1", true},
        {AiProvider::ollama, std::nullopt, key, "http://127.0.0.1:11434", false},
        {AiProvider::lmstudio, std::nullopt, key, "http://127.0.0.1:1234/v1", false},
        {AiProvider::llamacpp, QStringLiteral("   "), key, "http://127.0.0.1:8080/v1", false},
        {AiProvider::other, override, key, "http://10.0.0.5:9000/v1", true},
        {AiProvider::other, std::nullopt, std::nullopt, "https://api.openai.com/v1", false},
        // A key kept for some other server never goes to OpenAI's endpoint.
        {AiProvider::other, std::nullopt, key, "https://api.openai.com/v1", false},
    };
    for (const Case& c : cases) {
        const auto client = createChatProvider(c.provider, c.apiKey, c.baseUrl, m_network);
        ASSERT_TRUE(client);
        EXPECT_EQ(client->baseUrl(), QUrl(c.expectedBase)) << aiProviderKey(c.provider).toStdString();
        EXPECT_EQ(client->hasApiKey(), c.expectKey) << aiProviderKey(c.provider).toStdString();
    }
}

TEST_F(ChatProviderFactoryTest, VendorEnvironmentVariablesReplaceTheCloudEndpoints) {
    qputenv("OPENAI_BASE_URL", "http://127.0.0.1:1/v1");
    qputenv("ANTHROPIC_BASE_URL", "http://127.0.0.1:2");
    qputenv("GOOGLE_GEMINI_BASE_URL", "http://127.0.0.1:3");
    qputenv("XAI_BASE_URL", "http://127.0.0.1:4/v1");
    const QList<std::pair<AiProvider, QString>> cases = {{AiProvider::openai, "http://127.0.0.1:1/v1"},
                                                         {AiProvider::anthropic, "http://127.0.0.1:2"},
                                                         {AiProvider::gemini, "http://127.0.0.1:3"},
                                                         {AiProvider::grok, "http://127.0.0.1:4/v1"}};
    for (const auto& [provider, expected] : cases)
        EXPECT_EQ(createChatProvider(provider, QStringLiteral("k"), std::nullopt, m_network)->baseUrl(),
                  QUrl(expected));
    // Providers whose address the settings decide do not listen to them.
    EXPECT_EQ(createChatProvider(AiProvider::lmstudio, std::nullopt, std::nullopt, m_network)->baseUrl(),
              QUrl(QStringLiteral("http://127.0.0.1:1234/v1")));
}

TEST_F(ChatProviderFactoryTest, EachProviderGetsTheClientOfItsProtocol) {
    enum class Kind { openAi, anthropic, gemini, ollama };
    struct Case {
        AiProvider provider;
        Kind kind;
        const char* providerName; // OpenAI-compatible clients only
        const char* displayName;
    };
    const Case cases[] = {
        {AiProvider::openai, Kind::openAi, "openai", "OpenAI"},
        {AiProvider::anthropic, Kind::anthropic, nullptr, nullptr},
        {AiProvider::gemini, Kind::gemini, nullptr, nullptr},
        {AiProvider::grok, Kind::openAi, "xai", "xAI"},
        {AiProvider::openrouter, Kind::openAi, "openrouter", "OpenRouter"},
        {AiProvider::ollama, Kind::ollama, nullptr, nullptr},
        {AiProvider::lmstudio, Kind::openAi, "lmstudio", "LM Studio"},
        {AiProvider::llamacpp, Kind::openAi, "llamacpp", "llama.cpp"},
        {AiProvider::other, Kind::openAi, "openai-compatible", "Other (OpenAI-compatible)"},
    };
    ASSERT_EQ(std::size(cases), std::size(kAllAiProviders));
    for (const Case& c : cases) {
        SCOPED_TRACE(aiProviderKey(c.provider).toStdString());
        const std::unique_ptr<ChatClient> client =
            createChatProvider(c.provider, QStringLiteral("k"), std::nullopt, m_network);
        ChatClient* raw = client.get();
        EXPECT_EQ(dynamic_cast<AnthropicClient*>(raw) != nullptr, c.kind == Kind::anthropic);
        EXPECT_EQ(dynamic_cast<GeminiClient*>(raw) != nullptr, c.kind == Kind::gemini);
        EXPECT_EQ(dynamic_cast<OllamaClient*>(raw) != nullptr, c.kind == Kind::ollama);
        auto* openAi = dynamic_cast<OpenAiCompatibleClient*>(raw);
        ASSERT_EQ(openAi != nullptr, c.kind == Kind::openAi);
        if (openAi) {
            EXPECT_EQ(openAi->providerName(), QString::fromLatin1(c.providerName));
            EXPECT_EQ(openAi->displayName(), QString::fromLatin1(c.displayName));
        }
    }
}

} // namespace
