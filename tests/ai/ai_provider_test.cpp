#include "ai/ai_provider.h"
#include "ai/provider_traits.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct ProviderRow {
    AiProvider provider;
    const char* key;
    const char* label;
    const char* pricingId;
    bool requiresApiKey;
    bool acceptsApiKey;
    bool isLocal;
    bool supportsBaseUrl;
    bool hasDefaultBaseUrl;
};

const ProviderRow kRows[] = {
    {AiProvider::openai, "openai", "OpenAI", "openai", true, true, false, false, false},
    {AiProvider::anthropic, "anthropic", "Anthropic", "anthropic", true, true, false, false, false},
    {AiProvider::gemini, "gemini", "Google Gemini", "google", true, true, false, false, false},
    {AiProvider::grok, "grok", "xAI (Grok)", "xai", true, true, false, false, false},
    {AiProvider::openrouter, "openrouter", "OpenRouter", "openrouter", true, true, false, false, true},
    {AiProvider::ollama, "ollama", "Ollama", "ollama", false, false, true, true, true},
    {AiProvider::lmstudio, "lmstudio", "LM Studio", "lmstudio", false, false, true, true, true},
    {AiProvider::llamacpp, "llamacpp", "llama.cpp", "llamacpp", false, false, true, true, true},
    {AiProvider::other, "other", "Other (OpenAI-compatible)", "openai-compatible", false, true, false, true, false},
};

TEST(AiProviderTest, EveryProviderCarriesItsAttributesInDeclaredOrder) {
    ASSERT_EQ(std::size(kAllAiProviders), std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const ProviderRow& row = kRows[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(kAllAiProviders[i], row.provider);
        EXPECT_EQ(aiProviderKey(row.provider), QString::fromLatin1(row.key));
        EXPECT_EQ(aiProviderLabel(row.provider), QString::fromLatin1(row.label));
        EXPECT_EQ(aiProviderPricingId(row.provider), QString::fromLatin1(row.pricingId));
        EXPECT_EQ(aiProviderRequiresApiKey(row.provider), row.requiresApiKey);
        EXPECT_EQ(aiProviderAcceptsApiKey(row.provider), row.acceptsApiKey);
        EXPECT_EQ(aiProviderIsLocal(row.provider), row.isLocal);
        EXPECT_EQ(aiProviderSupportsBaseUrl(row.provider), row.supportsBaseUrl);
        EXPECT_EQ(aiProviderDefaultBaseUrl(row.provider).has_value(), row.hasDefaultBaseUrl);
    }
}

TEST(AiProviderTest, DefaultBaseUrlsPointAtTheDocumentedEndpoints) {
    struct Expected {
        AiProvider provider;
        const char* scheme;
        int port;
        const char* path;
    };
    const Expected cases[] = {
        {AiProvider::openrouter, "https", -1, "/api/v1"},
        {AiProvider::ollama, "http", 11434, ""},
        {AiProvider::lmstudio, "http", 1234, "/v1"},
        {AiProvider::llamacpp, "http", 8080, "/v1"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(aiProviderKey(c.provider).toStdString());
        const QUrl url(*aiProviderDefaultBaseUrl(c.provider), QUrl::StrictMode);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QString::fromLatin1(c.scheme));
        EXPECT_EQ(url.port(), c.port);
        EXPECT_EQ(url.path(), QString::fromLatin1(c.path));
        const QString host =
            aiProviderIsLocal(c.provider) ? QStringLiteral("127.0.0.1") : QStringLiteral("openrouter.ai");
        EXPECT_EQ(url.host(), host);
    }
}

TEST(AiProviderTest, FromKeyMatchesExactlyAndCaseSensitively) {
    for (AiProvider provider : kAllAiProviders)
        EXPECT_EQ(aiProviderFromKey(aiProviderKey(provider)), provider);
    EXPECT_EQ(aiProviderFromKey(QStringLiteral("OpenAI")), std::nullopt);
    EXPECT_EQ(aiProviderFromKey(QStringLiteral("openai ")), std::nullopt);
    EXPECT_EQ(aiProviderFromKey(QStringLiteral("google")), std::nullopt);
    EXPECT_EQ(aiProviderFromKey(QString()), std::nullopt);
}

TEST(AiProviderTest, EveryTraitsRowIsUsable) {
    for (const ProviderTraits& traits : kProviderTraits) {
        SCOPED_TRACE(traits.key);
        // Somewhere to send requests when the user stored no address.
        EXPECT_TRUE(traits.vendorEndpoint || traits.defaultBaseUrl);
        // A vendor endpoint comes with the SDK variable that replaces it, and only then.
        EXPECT_EQ(traits.endpointVariable != nullptr, traits.vendorEndpoint != nullptr);
        if (traits.vendorEndpoint) {
            EXPECT_EQ(QUrl(QString::fromLatin1(traits.vendorEndpoint), QUrl::StrictMode).scheme(),
                      QStringLiteral("https"));
        }
        if (traits.requiresApiKey) {
            EXPECT_TRUE(traits.acceptsApiKey);
        }
        if (traits.isLocal) {
            EXPECT_FALSE(traits.requiresApiKey);
        }
        // A tier list is whole or empty.
        for (const TierModelIds& models : {traits.textVisionModels, traits.imageModels}) {
            const bool any = models.light || models.standard || models.advanced;
            const bool all = models.light && models.standard && models.advanced;
            EXPECT_EQ(any, all);
        }
    }
}

} // namespace
