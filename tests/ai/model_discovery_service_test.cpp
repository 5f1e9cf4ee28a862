/*
 * Tests how the models of a provider are discovered: the key check, the client built through a
 * factory, the remembered lists, the filtering, naming and sorting of entries, prices, and the
 * turning of failure texts into error kinds and messages. The fixture's fake client and factory
 * share one state object. A test sets the answer there, runs discover to its end and then reads
 * what was counted. The classification, price and message helpers are called directly, without a
 * client. The last test goes through the real client to a local HTTP server.
 */
#include "ai/model_discovery_service.h"

#include "ai/chat_stream.h"
#include "support/await_task.h"
#include "support/local_http_server.h"

#include "ai/clients/chat_provider_factory.h"

#include <QNetworkAccessManager>

#include <QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;

// What the fake provider answers and what the service asked of it.
struct FakeProviderState {
    // Starts as a success with no models, so a test that sets no answer gets an empty list and not
    // a failure.
    Result<QList<ListedModel>> answer = Result<QList<ListedModel>>::success({});
    // Counted apart from the listings: this one rises when the factory runs, the next when a
    // client is asked. A test can thus tell that a request stopped before a client existed.
    int clientsBuilt = 0;
    int listCalls = 0;
    std::optional<AiProvider> lastProvider;
    // Empty both before the first factory call and after a call without a key, so a test should
    // look at lastProvider or the counters to tell these apart.
    std::optional<QString> lastApiKey;
    std::optional<QString> lastBaseUrl;
};

// Keeps nothing of its own beyond the shared state. The factory hands the client away as a
// unique_ptr, so the counters have to live outside it to be readable once it is gone.
class FakeChatClient final : public ChatClient {
public:
    explicit FakeChatClient(std::shared_ptr<FakeProviderState> state) : m_state(std::move(state)) {}

    std::unique_ptr<ChatStream> streamChat(const ChatRequest&) override { return nullptr; }

    QCoro::Task<Result<QList<ListedModel>>> listModels() override {
        // Counted before the first suspension, so the call is on record as soon as the listing
        // starts.
        ++m_state->listCalls;
        // Copied before the coroutine suspends. A later change of the state cannot alter a request
        // under way, and nothing is read through this object after it resumes.
        const Result<QList<ListedModel>> answer = m_state->answer;
        // Answer on a later turn of the event loop, as a real request would.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return answer;
    }

    QUrl baseUrl() const override { return QUrl(m_state->lastBaseUrl.value_or(QString())); }
    bool hasApiKey() const override { return m_state->lastApiKey.has_value(); }

private:
    std::shared_ptr<FakeProviderState> m_state;
};

// The lambda holds its own shared_ptr, so the state lives as long as any copy of the factory. Each
// call overwrites the last… fields, which therefore describe the most recent client only.
ChatProviderFactory fakeFactory(const std::shared_ptr<FakeProviderState>& state) {
    return [state](AiProvider provider, const std::optional<QString>& apiKey, const std::optional<QString>& baseUrl) {
        ++state->clientsBuilt;
        state->lastProvider = provider;
        state->lastApiKey = apiKey;
        state->lastBaseUrl = baseUrl;
        return std::make_unique<FakeChatClient>(state);
    };
}

// The extra data defaults to an empty object, which stands for a listing entry without a price.
ListedModel chatModel(QString id, std::optional<QString> displayName = std::nullopt, Json extra = Json::object()) {
    return ListedModel{std::move(id), {ModelKind::chat}, std::move(displayName), std::move(extra)};
}

QStringList ids(const QList<DiscoveredModel>& models) {
    QStringList out;
    for (const DiscoveredModel& model : models)
        out << model.id;
    return out;
}

// gtest creates a new fixture object for each test, so the counters and the remembered lists start
// empty every time. Within one test they carry over from call to call.
class ModelDiscoveryTest : public ::testing::Test {
protected:
    // Must stay declared before the service: members are initialised in declaration order, and the
    // factory copies this pointer while the service is being built.
    std::shared_ptr<FakeProviderState> state = std::make_shared<FakeProviderState>();
    ModelDiscoveryService service{fakeFactory(state)};

    // Changes only what later listings return. Lists that the service already remembers are not
    // touched, and several tests rely on that.
    void answer(QList<ListedModel> models) { state->answer = Result<QList<ListedModel>>::success(std::move(models)); }
    void failWith(const QString& error) { state->answer = Result<QList<ListedModel>>::failure(error); }

    // Waits for the coroutine to finish, so the counters can be read right after the call. The
    // defaults are an unforced request for the textVision group without a base address.
    DiscoveryResult discover(AiProvider provider, std::optional<QString> key,
                             std::optional<QString> base = std::nullopt, bool forceRefresh = false,
                             ModelTierGroup group = ModelTierGroup::textVision) {
        return awaitTask(service.discover(provider, std::move(key), std::move(base), forceRefresh, group));
    }
};

TEST_F(ModelDiscoveryTest, MissingKeyFailsWithoutBuildingAClient) {
    struct Case {
        AiProvider provider;
        std::optional<QString> key;
        const char* message;
    };
    // Four ways of having no key: an absent optional, mere white space, an optional that holds an
    // empty string, and a no-break space. The last shows that blank goes beyond ASCII spaces.
    const Case cases[] = {
        {AiProvider::anthropic, std::nullopt, "A Anthropic API key is required to list models."},
        {AiProvider::anthropic, QStringLiteral(" \t\n "), "A Anthropic API key is required to list models."},
        {AiProvider::openai, QString(), "A OpenAI API key is required to list models."},
        {AiProvider::openrouter, QStringLiteral("\u00a0"), "A OpenRouter API key is required to list models."},
    };
    for (const Case& c : cases) {
        const DiscoveryResult result = discover(c.provider, c.key);
        ASSERT_FALSE(result.isOk()) << c.message;
        EXPECT_EQ(result.error().kind, ModelDiscoveryErrorKind::missingApiKey);
        EXPECT_EQ(result.error().message, QString::fromLatin1(c.message));
    }
    EXPECT_EQ(
        discover(AiProvider::anthropic, std::nullopt).error().toString(),
        QStringLiteral("ModelDiscoveryException(missingApiKey): A Anthropic API key is required to list models."));
    // The key is checked before the factory runs, so neither a client nor a listing may have been
    // counted for these requests.
    EXPECT_EQ(state->clientsBuilt, 0);
    EXPECT_EQ(state->listCalls, 0);
}

TEST_F(ModelDiscoveryTest, ProvidersWithoutKeyRequirementAreListedWithoutKey) {
    answer({chatModel("llama3.2"), chatModel("qwen3:8b")});
    // For these providers a missing key is passed on to the factory as nullopt instead of ending
    // the request with missingApiKey.
    for (AiProvider provider : {AiProvider::ollama, AiProvider::lmstudio, AiProvider::llamacpp, AiProvider::other}) {
        const DiscoveryResult result = discover(provider, std::nullopt);
        ASSERT_TRUE(result.isOk()) << result.error().toString().toStdString();
        EXPECT_EQ(ids(result.value()), QStringList({"llama3.2", "qwen3:8b"}));
        EXPECT_EQ(state->lastProvider, provider);
        EXPECT_EQ(state->lastApiKey, std::nullopt);
    }
    // One listing per provider: key and base address are the same each time, yet a list remembered
    // for one provider does not answer for the next.
    EXPECT_EQ(state->listCalls, 4);
}

TEST_F(ModelDiscoveryTest, FactoryGetsKeyAndBaseAddressAsGiven) {
    answer({chatModel("gpt-4.1")});
    // The spaces around the address are deliberate. The service hands it on untouched, so any
    // trimming is left to whoever builds the client.
    ASSERT_TRUE(discover(AiProvider::openai, QStringLiteral("sk-test"), QStringLiteral(" http://127.0.0.1:9 ")).isOk());
    EXPECT_EQ(state->lastProvider, AiProvider::openai);
    EXPECT_EQ(state->lastApiKey, QStringLiteral("sk-test"));
    EXPECT_EQ(state->lastBaseUrl, QStringLiteral(" http://127.0.0.1:9 "));
}

TEST_F(ModelDiscoveryTest, SameRequestIsAnsweredFromMemoryAndAnyChangedPartMisses) {
    answer({chatModel("first")});
    const DiscoveryResult first = discover(AiProvider::ollama, std::nullopt, QStringLiteral("http://127.0.0.1:11434"));
    ASSERT_TRUE(first.isOk());
    ASSERT_EQ(state->listCalls, 1);

    // The provider changes its answer; the remembered list is still returned.
    answer({chatModel("second")});
    const DiscoveryResult again = discover(AiProvider::ollama, std::nullopt, QStringLiteral("http://127.0.0.1:11434"));
    ASSERT_TRUE(again.isOk());
    // The provider would now answer with second, so seeing first proves that the list came from
    // memory. The counters confirm that no new client was built for it.
    EXPECT_EQ(ids(again.value()), QStringList({"first"}));
    EXPECT_EQ(state->listCalls, 1);
    EXPECT_EQ(state->clientsBuilt, 1);

    struct Miss {
        const char* what;
        AiProvider provider;
        std::optional<QString> key;
        std::optional<QString> base;
        ModelTierGroup group;
    };
    // Each row changes one part of the first request: another port, no address, a key added, or
    // another provider. The result second shows that the provider was asked again.
    const Miss misses[] = {
        {"base address", AiProvider::ollama, std::nullopt, QStringLiteral("http://127.0.0.1:11435"),
         ModelTierGroup::textVision},
        {"no base address", AiProvider::ollama, std::nullopt, std::nullopt, ModelTierGroup::textVision},
        {"key", AiProvider::ollama, QStringLiteral("k"), QStringLiteral("http://127.0.0.1:11434"),
         ModelTierGroup::textVision},
        {"provider", AiProvider::lmstudio, std::nullopt, QStringLiteral("http://127.0.0.1:11434"),
         ModelTierGroup::textVision},
    };
    // Starts at 1 for the first request and is raised before each comparison. The four rows bring
    // it to 5 and the image request below to 6. gtest evaluates the arguments of EXPECT_EQ once,
    // so raising it in place is fine.
    int expectedCalls = 1;
    for (const Miss& m : misses) {
        const DiscoveryResult result = discover(m.provider, m.key, m.base, false, m.group);
        ASSERT_TRUE(result.isOk()) << m.what;
        EXPECT_EQ(ids(result.value()), QStringList({"second"})) << m.what;
        EXPECT_EQ(state->listCalls, ++expectedCalls) << m.what;
    }

    // The image group of the same provider is remembered separately.
    answer({ListedModel{"flux-image", {ModelKind::image}, std::nullopt, Json::object()}});
    const DiscoveryResult image = discover(AiProvider::ollama, std::nullopt, QStringLiteral("http://127.0.0.1:11434"),
                                           false, ModelTierGroup::image);
    ASSERT_TRUE(image.isOk());
    EXPECT_EQ(ids(image.value()), QStringList({"flux-image"}));
    EXPECT_EQ(state->listCalls, ++expectedCalls);
}

TEST_F(ModelDiscoveryTest, ForceRefreshAsksAgainAndReplacesTheRememberedList) {
    answer({chatModel("old")});
    ASSERT_TRUE(discover(AiProvider::openai, QStringLiteral("sk-1")).isOk());
    answer({chatModel("new")});

    // The last argument forces the refresh, so the remembered old is passed over although
    // provider, key and address are unchanged.
    const DiscoveryResult refreshed = discover(AiProvider::openai, QStringLiteral("sk-1"), std::nullopt, true);
    ASSERT_TRUE(refreshed.isOk());
    EXPECT_EQ(ids(refreshed.value()), QStringList({"new"}));
    EXPECT_EQ(state->listCalls, 2);

    answer({chatModel("newest")});
    // An unforced request returns new: neither old, which the refresh replaced, nor newest, which
    // the provider would give now. The count therefore stays at 2.
    const DiscoveryResult cached = discover(AiProvider::openai, QStringLiteral("sk-1"));
    ASSERT_TRUE(cached.isOk());
    EXPECT_EQ(ids(cached.value()), QStringList({"new"}));
    EXPECT_EQ(state->listCalls, 2);
}

TEST_F(ModelDiscoveryTest, FailuresAreNotRemembered) {
    failWith("Connection refused");
    ASSERT_FALSE(discover(AiProvider::lmstudio, std::nullopt).isOk());
    ASSERT_FALSE(discover(AiProvider::lmstudio, std::nullopt).isOk());
    // Two identical requests led to two listings, so the first failure was not kept as an answer.
    EXPECT_EQ(state->listCalls, 2);

    answer({chatModel("qwen3")});
    const DiscoveryResult recovered = discover(AiProvider::lmstudio, std::nullopt);
    ASSERT_TRUE(recovered.isOk());
    EXPECT_EQ(ids(recovered.value()), QStringList({"qwen3"}));
    EXPECT_EQ(state->listCalls, 3);

    // A failed refresh leaves the remembered list alone.
    failWith("Connection refused");
    ASSERT_FALSE(discover(AiProvider::lmstudio, std::nullopt, std::nullopt, true).isOk());
    const DiscoveryResult cached = discover(AiProvider::lmstudio, std::nullopt);
    ASSERT_TRUE(cached.isOk());
    EXPECT_EQ(ids(cached.value()), QStringList({"qwen3"}));
    // Two failures, one success and the failed refresh make four. The request after the refresh
    // was answered from memory and adds none.
    EXPECT_EQ(state->listCalls, 4);
}

TEST_F(ModelDiscoveryTest, ListingFailuresBecomeUserMessages) {
    struct Case {
        AiProvider provider;
        const char* error;
        ModelDiscoveryErrorKind kind;
        const char* message;
    };
    // The advice depends on the provider as well as on the error. The same refused connection asks
    // LM Studio users to check that it is running, and OpenRouter users to check their connection.
    // Only the unknown kind repeats the original error text.
    const Case cases[] = {
        {AiProvider::openai, "401 Incorrect API key provided", ModelDiscoveryErrorKind::unauthorized,
         "Couldn't authenticate with OpenAI. Check your API key."},
        {AiProvider::lmstudio, "Connection refused", ModelDiscoveryErrorKind::unreachable,
         "Couldn't reach LM Studio. Make sure it's running and the server URL is correct."},
        {AiProvider::ollama, "Operation timed out", ModelDiscoveryErrorKind::unreachable,
         "Couldn't reach Ollama. Make sure it's running and the server URL is correct."},
        {AiProvider::openrouter, "Connection refused", ModelDiscoveryErrorKind::unreachable,
         "Couldn't reach OpenRouter. Check your connection."},
        {AiProvider::other, "Host api.example.com not found: network error", ModelDiscoveryErrorKind::unreachable,
         "Couldn't reach Other (OpenAI-compatible). Check your connection."},
        {AiProvider::gemini, "SSL handshake failed: The issuer certificate could not be found",
         ModelDiscoveryErrorKind::tlsFailure,
         "Couldn't establish a secure connection to Google Gemini. This computer may be missing the root certificate "
         "its endpoint uses, or antivirus or a corporate proxy may be intercepting HTTPS. Installing pending system "
         "updates usually adds missing root certificates."},
        {AiProvider::anthropic, "500 Internal server error", ModelDiscoveryErrorKind::unknown,
         "Couldn't load models from Anthropic: 500 Internal server error"},
    };
    for (const Case& c : cases) {
        failWith(QString::fromLatin1(c.error));
        // A key is passed for every row so that none stops at the key check. One service handles
        // them all, which works because failures are not remembered.
        const DiscoveryResult result = discover(c.provider, QStringLiteral("key"));
        ASSERT_FALSE(result.isOk()) << c.error;
        EXPECT_EQ(result.error().kind, c.kind) << c.error;
        EXPECT_EQ(result.error().message, QString::fromLatin1(c.message)) << c.error;
    }
    failWith("Connection refused");
    EXPECT_EQ(discover(AiProvider::lmstudio, std::nullopt).error().toString(),
              QStringLiteral("ModelDiscoveryException(unreachable): Couldn't reach LM Studio. Make sure it's running "
                             "and the server URL is correct."));
}

TEST(ModelDiscoveryClassifyTest, FirstMatchingRowDecides) {
    // Matching looks for parts of the text and ignores case, and the order of the checks matters:
    // authentication, then TLS, then connection. So "connection refused: 401" is unauthorized and
    // "certificate timeout" is tlsFailure, though both also contain a connection word. "Failed
    // host lookup" counts as unreachable, but "Host not found" matches nothing and stays unknown.
    const std::pair<const char*, ModelDiscoveryErrorKind> cases[] = {
        {"401 Unauthorized", ModelDiscoveryErrorKind::unauthorized},
        {"403 Forbidden", ModelDiscoveryErrorKind::unauthorized},
        {"UNAUTHORIZED", ModelDiscoveryErrorKind::unauthorized},
        {"Missing API Key", ModelDiscoveryErrorKind::unauthorized},
        {"invalid key", ModelDiscoveryErrorKind::unauthorized},
        {"connection refused: 401", ModelDiscoveryErrorKind::unauthorized}, // the first row wins
        {"HandshakeException: bad record", ModelDiscoveryErrorKind::tlsFailure},
        {"TlsException", ModelDiscoveryErrorKind::tlsFailure},
        {"certificate timeout", ModelDiscoveryErrorKind::tlsFailure}, // before the connection row
        {"Connection closed", ModelDiscoveryErrorKind::unreachable},
        {"REFUSED", ModelDiscoveryErrorKind::unreachable},
        {"Timeout", ModelDiscoveryErrorKind::unreachable},
        {"request timed out", ModelDiscoveryErrorKind::unreachable},
        {"SocketException", ModelDiscoveryErrorKind::unreachable},
        {"Failed host lookup: 'api.openai.com'", ModelDiscoveryErrorKind::unreachable},
        {"Network is unreachable", ModelDiscoveryErrorKind::unreachable},
        {"429 Rate limit reached", ModelDiscoveryErrorKind::unknown},
        {"", ModelDiscoveryErrorKind::unknown},
        {"Host not found", ModelDiscoveryErrorKind::unknown},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(ModelDiscoveryService::_classify(QString::fromLatin1(text)), kind) << text;
}

TEST(ModelDiscoveryClassifyTest, KindNames) {
    // The same spelling appears in parentheses in an error's text form, as in
    // ModelDiscoveryException(missingApiKey), so a changed name also changes that text.
    const std::pair<ModelDiscoveryErrorKind, const char*> cases[] = {
        {ModelDiscoveryErrorKind::missingApiKey, "missingApiKey"},
        {ModelDiscoveryErrorKind::unauthorized, "unauthorized"},
        {ModelDiscoveryErrorKind::unreachable, "unreachable"},
        {ModelDiscoveryErrorKind::tlsFailure, "tlsFailure"},
        {ModelDiscoveryErrorKind::unknown, "unknown"},
    };
    for (const auto& [kind, name] : cases)
        EXPECT_EQ(modelDiscoveryErrorKindName(kind), QString::fromLatin1(name));
}

TEST_F(ModelDiscoveryTest, GeminiIdentifiersLoseTheModelsPrefix) {
    // Only a leading models/ is removed. tunedModels/mine does not begin with it and
    // gemini-models/x has it in the middle, so both stay whole.
    answer({chatModel("models/gemini-2.5-flash", QStringLiteral("Gemini 2.5 Flash")), chatModel("models/aqa"),
            chatModel("tunedModels/mine"), chatModel("gemini-models/x")});
    const DiscoveryResult gemini = discover(AiProvider::gemini, QStringLiteral("key"));
    ASSERT_TRUE(gemini.isOk());
    // The prefix is gone before a missing display name is filled in, so models/aqa shows as aqa in
    // both fields. Entries are sorted by the shown name without regard to case, which puts Gemini
    // 2.5 Flash second.
    EXPECT_EQ(gemini.value(), (QList<DiscoveredModel>{
                                  {"aqa", "aqa", std::nullopt},
                                  {"gemini-2.5-flash", "Gemini 2.5 Flash", std::nullopt},
                                  {"gemini-models/x", "gemini-models/x", std::nullopt},
                                  {"tunedModels/mine", "tunedModels/mine", std::nullopt},
                              }));

    // Other providers keep such identifiers as they are.
    const DiscoveryResult openrouter = discover(AiProvider::openrouter, QStringLiteral("key"));
    ASSERT_TRUE(openrouter.isOk());
    // The answer is unchanged and only the provider differs, so the shortening depends on the
    // provider and not on the shape of the identifier.
    EXPECT_TRUE(ids(openrouter.value()).contains("models/aqa"));
}

TEST_F(ModelDiscoveryTest, GroupsKeepTheirFamilyOfModels) {
    // The mix covers single kinds, two kinds at once, and no kinds at all. Two entries have image
    // only in their names, one of them in capitals, to show that the identifier counts as well as
    // the kinds.
    answer({
        ListedModel{"gpt-4.1", {ModelKind::chat}, std::nullopt, Json::object()},
        ListedModel{"text-embedding-3-small", {ModelKind::embeddings}, std::nullopt, Json::object()},
        ListedModel{"dall-e-3", {ModelKind::image}, std::nullopt, Json::object()},
        ListedModel{"sora", {ModelKind::media}, std::nullopt, Json::object()},
        ListedModel{"gpt-IMAGE-1", {ModelKind::chat}, std::nullopt, Json::object()},
        ListedModel{"models/imagen-4", {}, std::nullopt, Json::object()},
        ListedModel{"whisper-1", {}, std::nullopt, Json::object()},
        ListedModel{"gpt-4o", {ModelKind::chat, ModelKind::image}, std::nullopt, Json::object()},
    });
    const DiscoveryResult text = discover(AiProvider::openai, QStringLiteral("k"));
    ASSERT_TRUE(text.isOk());
    // Only entries marked as chat pass, also when they are marked as image too. Models without any
    // kind, such as whisper-1, are not assumed to be chat models.
    EXPECT_EQ(ids(text.value()), QStringList({"gpt-4.1", "gpt-4o", "gpt-IMAGE-1"}));

    const DiscoveryResult image =
        discover(AiProvider::openai, QStringLiteral("k"), std::nullopt, false, ModelTierGroup::image);
    ASSERT_TRUE(image.isOk());
    // Image and media kinds pass, and so does an identifier that contains image in any case:
    // gpt-IMAGE-1 is marked as chat only and models/imagen-4 has no kind. Two models thus belong
    // to both groups, while whisper-1 and the embedding model belong to neither. The models/
    // prefix stays because the provider is openai.
    EXPECT_EQ(ids(image.value()), QStringList({"dall-e-3", "gpt-4o", "gpt-IMAGE-1", "models/imagen-4", "sora"}));
}

TEST_F(ModelDiscoveryTest, DisplayNamesAndCaseInsensitiveOrder) {
    answer({
        chatModel("z-model", QStringLiteral("beta")),
        chatModel("y-model", QStringLiteral("Alpha")),
        chatModel("Zeta"),
        chatModel("gamma", QStringLiteral("   ")),      // blank: the identifier is shown
        chatModel("padded", QStringLiteral(" Delta ")), // kept untrimmed
        chatModel("empty", QString()),
    });
    const DiscoveryResult result = discover(AiProvider::openai, QStringLiteral("k"));
    ASSERT_TRUE(result.isOk());
    // Sorted by the shown name, ignoring case; with case respected, Zeta would come before beta.
    // The untrimmed " Delta " leads because its space sorts before letters. An empty or blank
    // display name gives way to the identifier, and that identifier is then used for sorting too.
    EXPECT_EQ(result.value(), (QList<DiscoveredModel>{
                                  {"padded", " Delta ", std::nullopt},
                                  {"y-model", "Alpha", std::nullopt},
                                  {"z-model", "beta", std::nullopt},
                                  {"empty", "empty", std::nullopt},
                                  {"gamma", "gamma", std::nullopt},
                                  {"Zeta", "Zeta", std::nullopt},
                              }));
}

TEST_F(ModelDiscoveryTest, OpenRouterPricesBecomeRatesPerMillionTokens) {
    // The listing gives prices per token as text. Scaled to a million tokens, 0.000002 becomes 2
    // for input and 0.000008 becomes 8 for output.
    answer({chatModel("openai/gpt-4.1", QStringLiteral("OpenAI: GPT-4.1"),
                      Json::parse(R"({"pricing":{"prompt":"0.000002","completion":"0.000008","image":"0"}})")),
            chatModel("meta/llama", QStringLiteral("Meta: Llama"))});
    const DiscoveryResult result = discover(AiProvider::openrouter, QStringLiteral("or-key"));
    ASSERT_TRUE(result.isOk());
    ASSERT_EQ(result.value().size(), 2);
    // "Meta: Llama" sorts before "OpenAI: GPT-4.1", so the model sent second comes first.
    EXPECT_EQ(result.value()[0].id, QStringLiteral("meta/llama"));
    // Without price data the rate is absent. A rate of zero would claim that the model is free.
    EXPECT_EQ(result.value()[0].rate, std::nullopt);
    ASSERT_TRUE(result.value()[1].rate.has_value());
    EXPECT_DOUBLE_EQ(result.value()[1].rate->inputPerMillion, 2.0);
    EXPECT_DOUBLE_EQ(result.value()[1].rate->outputPerMillion, 8.0);
}

TEST(ModelDiscoveryPricingTest, PricingFromModelExtra) {
    struct Case {
        const char* extra;
        std::optional<ModelRate> rate;
    };
    // One readable price is enough and the other side then counts as 0, so "free" with 0.000001
    // gives {0, 1}. Two zeros are a known rate of nothing, while two unreadable values give no
    // rate at all. Extra data or pricing of the wrong JSON type also gives no rate instead of
    // failing.
    const Case cases[] = {
        {R"({"pricing":{"prompt":"0.000002","completion":"0.000008"}})", ModelRate{2, 8}},
        {R"({"pricing":{"prompt":0.0000025,"completion":0.00001}})", ModelRate{2.5, 10}},
        {R"({"pricing":{"prompt":"0.000003"}})", ModelRate{3, 0}},
        {R"({"pricing":{"completion":"0.000015"}})", ModelRate{0, 15}},
        {R"({"pricing":{"prompt":"free","completion":"0.000001"}})", ModelRate{0, 1}},
        {R"({"pricing":{"prompt":"0","completion":"0"}})", ModelRate{0, 0}},
        {R"({"pricing":{"prompt":"n/a","completion":null}})", std::nullopt},
        {R"({"pricing":{}})", std::nullopt},
        {R"({"pricing":"0.000002"})", std::nullopt},
        {R"({"pricing":[1,2]})", std::nullopt},
        {R"({"cost":{"prompt":"0.000002"}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ModelRate> rate = ModelDiscoveryService::pricingFromModelExtra(Json::parse(c.extra));
        // Stops on a mismatch, so testing rate alone below is enough before both optionals are
        // dereferenced.
        ASSERT_EQ(rate.has_value(), c.rate.has_value()) << c.extra;
        if (rate) {
            // The small tolerance is needed because values such as 0.0000025 have no exact binary
            // form, and scaling them can miss the round number slightly.
            EXPECT_NEAR(rate->inputPerMillion, c.rate->inputPerMillion, 1e-9) << c.extra;
            EXPECT_NEAR(rate->outputPerMillion, c.rate->outputPerMillion, 1e-9) << c.extra;
        }
    }
}

TEST(ModelDiscoveryPricingTest, PerMillionAcceptsNumbersAndNumericText) {
    struct Case {
        Json value;
        std::optional<double> perMillion;
    };
    // Text may have spaces around it, a plus sign, an exponent, or a point without digits on one
    // side: "+.000004" gives 4 and "1." gives 1,000,000. Negative, hexadecimal, comma-separated
    // and non-finite values yield nothing, and so does 1e400, which is too large for a double.
    // Zero is a valid price and has to stay distinct from no value.
    const Case cases[] = {
        {Json("0.000002"), 2.0},          {Json(0.000002), 2.0},
        {Json(3), 3'000'000.0},           {Json("1e-6"), 1.0},
        {Json(" 0.0000005 "), 0.5},       {Json("+.000004"), 4.0},
        {Json("-1"), std::nullopt},       {Json("0"), 0.0},
        {Json("1."), 1'000'000.0},        {Json(""), std::nullopt},
        {Json("abc"), std::nullopt},      {Json("0x10"), std::nullopt},
        {Json("1,5"), std::nullopt},      {Json("NaN"), std::nullopt},
        {Json("Infinity"), std::nullopt}, {Json("inf"), std::nullopt},
        {Json("1e400"), std::nullopt},    {Json(true), std::nullopt},
        {Json(nullptr), std::nullopt},    {Json::object(), std::nullopt},
        {Json::array({1}), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = ModelDiscoveryService::_perMillion(c.value);
        // The check comes first because the comparison below dereferences both optionals.
        ASSERT_EQ(got.has_value(), c.perMillion.has_value()) << c.value.dump();
        if (got) {
            EXPECT_NEAR(*got, *c.perMillion, 1e-9) << c.value.dump();
        }
    }
}

TEST(ModelDiscoveryMessageTest, MessagesNameTheProviderByItsLabel) {
    using K = ModelDiscoveryErrorKind;
    struct Case {
        AiProvider provider;
        K kind;
        const char* message;
    };
    // All rows are given the same detail text, "boom: 42", but it shows up only in the message for
    // the unknown kind. The other messages are built from the provider's label alone, so technical
    // details do not reach the user there.
    const Case cases[] = {
        {AiProvider::grok, K::unauthorized, "Couldn't authenticate with xAI (Grok). Check your API key."},
        {AiProvider::llamacpp, K::unreachable,
         "Couldn't reach llama.cpp. Make sure it's running and the server URL is correct."},
        {AiProvider::gemini, K::unreachable, "Couldn't reach Google Gemini. Check your connection."},
        {AiProvider::ollama, K::unknown, "Couldn't load models from Ollama: boom: 42"},
        {AiProvider::grok, K::missingApiKey, "A xAI (Grok) API key is required to list models."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelDiscoveryService::_messageFor(c.provider, c.kind, QStringLiteral("boom: 42")),
                  QString::fromLatin1(c.message));
    }
}

TEST(ModelDiscoveryServiceTest, FactoryWithoutClientIsReportedAsAFailure) {
    // A factory may return a null client. The service has to notice this before it starts a
    // listing and report it as an ordinary failure of the unknown kind.
    ModelDiscoveryService service([](AiProvider, const std::optional<QString>&, const std::optional<QString>&) {
        return std::unique_ptr<ChatClient>();
    });
    const DiscoveryResult result =
        awaitTask(service.discover(AiProvider::ollama, std::nullopt, std::nullopt, false, ModelTierGroup::textVision));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().kind, ModelDiscoveryErrorKind::unknown);
    // Only the start is compared, which leaves the wording of the reason after the colon free to
    // change.
    EXPECT_TRUE(result.error().message.startsWith(QStringLiteral("Couldn't load models from Ollama: ")));
}

// Through the real client against a server answering like OpenRouter's listing.
TEST(ModelDiscoveryServiceTest, OpenRouterListingOverHttpCarriesPrices) {
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    // The entries are sent in reverse order of their names, and one produces images only. This
    // makes sorting and group filtering visible: three are sent, two are expected, and alpha comes
    // before Zeta.
    server.enqueue(HttpResponse::json(R"({"data":[
        {"id":"z/last","name":"Zeta","pricing":{"prompt":"0.000002","completion":"0.000008"},
         "architecture":{"output_modalities":["text"]}},
        {"id":"a/first","name":"alpha","pricing":{"prompt":"-1","completion":"-1"},
         "architecture":{"output_modalities":["text"]}},
        {"id":"img/one","name":"Painter","architecture":{"output_modalities":["image"]}}]})"));
    // Declared before the service because the factory lambda captures it by reference. It has to
    // outlive the service and the clients built from it.
    QNetworkAccessManager network;
    ModelDiscoveryService service(
        [&network](AiProvider provider, const std::optional<QString>& key, const std::optional<QString>& base) {
            return createChatProvider(provider, key, base, network);
        });
    const QString base = server.url(QStringLiteral("/api/v1")).toString();
    // Neither a refresh flag nor a group is passed, so this also covers the default arguments of
    // discover. The default group leaves out the image-only entry.
    const DiscoveryResult result = awaitTask(service.discover(AiProvider::openrouter, QStringLiteral("or-key"), base));
    ASSERT_TRUE(result.isOk()) << result.error().toString().toStdString();
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(result.value().size(), 2);
    EXPECT_EQ(result.value()[0].id, QStringLiteral("a/first"));
    EXPECT_EQ(result.value()[0].rate, std::nullopt); // a router's varying price is unknown
    EXPECT_EQ(result.value()[1].displayName, QStringLiteral("Zeta"));
    EXPECT_EQ(result.value()[1].rate, (ModelRate{2, 8}));
    ASSERT_EQ(server.requests().size(), 1);
    // The client appends /models to the base address and keeps its path, so /api/v1 leads to
    // /api/v1/models.
    EXPECT_EQ(server.requests()[0].path(), QByteArray("/api/v1/models"));
    // The key given to discover travels through the factory into the client and arrives as a
    // bearer token.
    EXPECT_EQ(server.requests()[0].header("Authorization"), QByteArray("Bearer or-key"));

    // A refused connection reads as unreachable.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/v1").arg(LocalHttpServer::unusedPort());
    // LM Studio needs no key, so the request gets as far as the network. It is also one of the
    // providers whose message asks whether the server is running.
    const DiscoveryResult refused = awaitTask(service.discover(AiProvider::lmstudio, std::nullopt, closed));
    ASSERT_FALSE(refused.isOk());
    EXPECT_EQ(refused.error().kind, ModelDiscoveryErrorKind::unreachable);
    EXPECT_EQ(refused.error().message,
              QStringLiteral("Couldn't reach LM Studio. Make sure it's running and the server URL is correct."));
}

} // namespace
